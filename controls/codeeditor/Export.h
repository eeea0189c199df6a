#pragma once
// Export macro of libZvCodeEditor.so (built with hidden visibility).
#define ZVCODEEDITOR_API __attribute__((visibility("default")))
