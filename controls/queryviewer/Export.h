#pragma once
// Export macro of libzvQueryRep.so (built with hidden visibility).
#define ZVQUERYREP_API __attribute__((visibility("default")))
