#pragma once
// Export macro of libzvregistration.so (built with hidden visibility).
#define ZVREGISTRATION_API __attribute__((visibility("default")))
