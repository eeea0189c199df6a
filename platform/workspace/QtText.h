#pragma once
// The repository and the workspace speak UTF-8 std::string; widgets speak
// QString. One spelling of the conversion for every window.
#include <QString>

#include <string>

inline QString Text(const std::string& s) { return QString::fromStdString(s); }
