#pragma once
// The map view's string table ("strings/bmsview.txt").
#include "controls/bmsview/Export.h"

#include <QString>

namespace bmsview {

// Text `id`, "%1" filled with `value` when given; empty when the table lacks it.
ZVBMSEDIT_API QString Text(int id, const QString& value = {});

}  // namespace bmsview
