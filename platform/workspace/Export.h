#pragma once
// Export macro of libworkspace.so (built with hidden visibility).
#define WORKSPACE_API __attribute__((visibility("default")))
