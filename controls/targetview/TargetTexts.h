#pragma once
// The string table of the target view and its export action
// (data/strings/targetview.txt), loaded once per process.
#include <QString>
#include <QStringList>

class FrontEnd;

namespace targetview {

void LoadTexts(FrontEnd& frontEnd);
QString Text(int id);
// Text `id` with %1, %2 ... filled in order.
QString Text(int id, const QStringList& values);

}  // namespace targetview
