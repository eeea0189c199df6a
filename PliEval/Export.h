#pragma once
// Export macro of libPliEval.so (built with hidden visibility).
#define PLIEVAL_API __attribute__((visibility("default")))
