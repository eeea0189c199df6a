#pragma once
// Export macro of libZvTargetView.so (built with hidden visibility).
#define ZVTARGETVIEW_API __attribute__((visibility("default")))
