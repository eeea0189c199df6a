#pragma once
// The window's pane layout in twips (15 a pixel at 96 dpi).
#include "guikit/Export.h"

constexpr int kTwipsPerPixel = 15;
