#pragma once
// Export macro of libZvDecisionEditor.so (built with hidden visibility).
#define ZVDECISIONEDITOR_API __attribute__((visibility("default")))
