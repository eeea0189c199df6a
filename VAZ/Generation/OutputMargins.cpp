/*
 * Reads the configured margins anew at each call and replaces them as a pair when unusable: 1 and
 * 100 gives 2 and 72.
 */
#include "VAZ/Generation/OutputMargins.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileCoordinate.h"

namespace {

constexpr int msgNoRoomInMargins = 9341;
constexpr OutputMargins kFallback{2, 72};

// 2 and 3 just passes; 5 and 5 fails the first test.
bool LeavesRoom(int left, int right) { return right - left >= 1 && left >= 2; }

}  // namespace

OutputMargins UsableOutputMargins(bool report) {
    const OutputMargins configured{PLICfg->GetLeftoutmargin(), PLICfg->GetRightoutmargin()};
    if (LeavesRoom(configured.left, configured.right)) return configured;
    if (report) ErrorTable->Error(FileCoordinate(), msgNoRoomInMargins, configured.left, configured.right);
    return kFallback;
}
