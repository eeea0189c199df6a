#pragma once
// The columns of a source line the analysis reads, as the current project's
// options set them: its "First column" and "Last column" (1-based,
// inclusive), else the analysis' own defaults (2 and 72) where one is
// missing or no column.
#include "workspace/Export.h"

class FrontEnd;

struct SourceMargins {
    int left = 2, right = 72;
};

WORKSPACE_API SourceMargins ProjectSourceMargins(const FrontEnd& frontEnd);
