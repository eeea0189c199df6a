#pragma once
// Export macro of libPLIBind.so (built with hidden visibility).
#define PLIBIND_API __attribute__((visibility("default")))
