#pragma once
// Export macro of libPLIRules.so (built with hidden visibility).
#define PLIRULES_API __attribute__((visibility("default")))
