#pragma once
// The repository and the workspace speak UTF-8 std::string; widgets speak
// QString. One spelling of the conversion for every window.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

inline QString Text(const std::string& s) { return QString::fromStdString(s); }

// The values of a Qt list as UTF-8, for filling a string table's placeholders.
inline std::vector<std::string> Utf8List(const QStringList& values) {
    std::vector<std::string> utf8;
    utf8.reserve(std::size_t(values.size()));
    for (const QString& value : values) utf8.push_back(value.toStdString());
    return utf8;
}
