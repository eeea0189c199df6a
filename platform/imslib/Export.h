#pragma once
// Export macro of libimslib.so (built with hidden visibility).
#define IMSLIB_API __attribute__((visibility("default")))
