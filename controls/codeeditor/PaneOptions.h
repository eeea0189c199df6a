#pragma once
// The user options an edit pane takes in every view that shows one: the
// colours of its text classes, syntax colouring and the font. Each item
// stands alone: a missing or malformed one leaves what the pane had.
#include "controls/codeeditor/Export.h"

class OptionsDocument;
class ZvtEdit2;

ZVCODEEDITOR_API void ApplyPaneOptions(ZvtEdit2& pane, const OptionsDocument& options);
