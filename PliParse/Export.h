#pragma once
// Export macro of libPliParse.so (built with hidden visibility).
#define PLIPARSE_API __attribute__((visibility("default")))
