#pragma once
// Export macro of libcicslib.so: the library builds with hidden visibility and
// exports what carries CICSLIB_API.
#define CICSLIB_API __attribute__((visibility("default")))
