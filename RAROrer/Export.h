#pragma once
// Export macro of libRAROrer.so (built with hidden visibility).
#define RARORER_API __attribute__((visibility("default")))
