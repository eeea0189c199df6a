#pragma once
// Export macro of libZvBMSEdit.so (built with hidden visibility).
#define ZVBMSEDIT_API __attribute__((visibility("default")))
