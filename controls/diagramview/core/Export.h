#pragma once
// Export macro of libzvdiagramcore.so (built with hidden visibility).
#define ZVDIAGRAMCORE_API __attribute__((visibility("default")))
