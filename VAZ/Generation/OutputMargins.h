#pragma once
// The output margins every writer uses: the configured Leftoutmargin and
// Rightoutmargin when they leave room for text, else 2 and 72. With no room
// (Rightoutmargin=1, a left margin past the right one) no text could ever be
// placed and a writer would wrap for ever.
#include "VAZ/Common/Export.h"

struct OutputMargins {
    int left;
    int right;
};

// With `report`, margins that leave no room are reported (message 9341)
// before the fallback is returned: a writer reports once, when it opens.
VAZ_API OutputMargins UsableOutputMargins(bool report);
