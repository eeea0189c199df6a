#pragma once
// Export macro of libZvDiagramView.so (built with hidden visibility).
#define ZVDIAGRAMVIEW_API __attribute__((visibility("default")))
