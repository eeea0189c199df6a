#pragma once
// Export macro of libwfllib.so (built with hidden visibility).
#define WFLLIB_API __attribute__((visibility("default")))
