#pragma once
// Export macro of libVAZ.so (built with hidden visibility).
#define VAZ_API __attribute__((visibility("default")))
