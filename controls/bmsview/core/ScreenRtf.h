#pragma once
// The screen as a small RTF document: a box of box-drawing characters, one
// paragraph per screen row, every field's initial text at its column on
// grey (protected) or white (unprotected), in a fixed-pitch font.
#include "controls/bmsview/core/Export.h"
#include "controls/bmsview/core/FieldFile.h"
#include "controls/bmsview/core/ScreenOrder.h"

#include <QByteArray>

namespace bms {

// The document for the fields of `order` (lines end with CR LF). A field
// that starts before the end of the one written last is written where the
// output stands; a field is cut at the screen's last cell. Backslashes and braces of a field's text are escaped and
// characters beyond ASCII written as Unicode escapes, so a text can never
// change the document's structure.
ZVBMSCORE_API QByteArray ScreenRtf(const FieldFile& file, const ScreenOrder& order);

}  // namespace bms
