/*
 * Looks up the target view's messages in one shipped string table. LoadTexts passes the front end
 * and the table's title, which the later Text calls leave out.
 */
#include "controls/targetview/TargetTexts.h"

#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"
#include "workspace/Strings.h"

namespace targetview {

namespace {
constexpr const char* kTexts = "targetview.txt";
}  // namespace

void LoadTexts(FrontEnd& frontEnd) { ShippedStringTable(frontEnd, kTexts, "Target View"); }

QString Text(int id) { return ::Text(ShippedStringTable(kTexts).Text(id)); }

QString Text(int id, const QStringList& values) { return ::Text(ShippedStringTable(kTexts).Fill(id, Utf8List(values))); }

}  // namespace targetview
