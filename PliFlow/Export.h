#pragma once
// Export macro of libPliFlow.so (built with hidden visibility).
#define PLIFLOW_API __attribute__((visibility("default")))
