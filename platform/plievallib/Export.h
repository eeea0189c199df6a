#pragma once
// Export macro of libplievallib.so (built with hidden visibility).
#define PLIEVALLIB_API __attribute__((visibility("default")))
