#pragma once
// Export macro of libcomponents.so (built with hidden visibility).
#define COMPONENTS_API __attribute__((visibility("default")))
