#pragma once
// Export macro of libZvDefaultView.so (built with hidden visibility).
#define ZVDEFAULTVIEW_API __attribute__((visibility("default")))
