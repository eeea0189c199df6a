#pragma once
// Export macro of libbaselib.so: the library builds with hidden visibility and
// exports what carries BASELIB_API.
#if defined(BASELIB_BUILD)
#define BASELIB_API __attribute__((visibility("default")))
#else
#define BASELIB_API __attribute__((visibility("default")))
#endif
