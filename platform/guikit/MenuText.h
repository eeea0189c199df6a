#pragma once
// A name shown as a menu item's text: its ampersands are the name's own
// (a query, a workspace, a window), not mnemonic marks.
#include <QString>

inline QString MenuItemText(QString name) { return name.replace(QLatin1Char('&'), QLatin1String("&&")); }
