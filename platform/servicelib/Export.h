#pragma once
// Export macro of libservicelib.so: the library builds with hidden visibility
// and exports what carries SERVICELIB_API.
#if defined(SERVICELIB_BUILD)
#define SERVICELIB_API __attribute__((visibility("default")))
#else
#define SERVICELIB_API __attribute__((visibility("default")))
#endif
