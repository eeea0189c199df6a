#pragma once
// Export macro of libzvdecisioncore.so (built with hidden visibility).
#define ZVDECISIONCORE_API __attribute__((visibility("default")))
