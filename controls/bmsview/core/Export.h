#pragma once
// Export macro of libzvbmscore.so (built with hidden visibility).
#define ZVBMSCORE_API __attribute__((visibility("default")))
