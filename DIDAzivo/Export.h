#pragma once
// Export macro of libDIDAzivo.so (built with hidden visibility).
#define DIDAZIVO_API __attribute__((visibility("default")))
