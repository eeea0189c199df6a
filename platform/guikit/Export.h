#pragma once
// Export macro of libguikit.so (built with hidden visibility).
#define GUIKIT_API __attribute__((visibility("default")))
