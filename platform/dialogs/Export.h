#pragma once
// Export macro of libzvdialogs.so (built with hidden visibility).
#define ZVDIALOGS_API __attribute__((visibility("default")))
