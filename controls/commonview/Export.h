#pragma once
// Export macro of libZvView.so (built with hidden visibility).
#define ZVVIEW_API __attribute__((visibility("default")))
