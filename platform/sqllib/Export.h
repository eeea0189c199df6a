#pragma once
// Export macro of libsqllib.so: the library builds with hidden visibility and
// exports what carries SQLLIB_API.
#define SQLLIB_API __attribute__((visibility("default")))
