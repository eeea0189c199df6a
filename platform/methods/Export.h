#pragma once
// Export macro of libmethods.so (built with hidden visibility).
#define METHODS_API __attribute__((visibility("default")))
