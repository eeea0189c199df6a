#pragma once
// Field-record lines for the tests: 23 tab-separated values, every number
// 0 and every text empty unless given (value positions from 1).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace bms_test {

inline QString FieldLine(std::initializer_list<std::pair<int, QString>> values, int count = 23) {
    static const QList<int> kTexts = {1, 6, 8, 13, 16, 17};
    QStringList line;
    for (int value = 1; value <= count; ++value) line << (kTexts.contains(value) ? QString() : QStringLiteral("0"));
    for (const auto& [position, text] : values) line[position - 1] = text;
    return line.join(u'\t');
}

// A field by its place, length, attributes and text.
inline QString Field(const QString& name, int top, int left, int length, int attributes = 0, const QString& text = {}) {
    return FieldLine({{1, name}, {3, QString::number(attributes)}, {8, text}, {12, QString::number(length)},
                      {22, QString::number(left)}, {23, QString::number(top)}});
}

// A file of a header and lines, CR LF after each.
inline QByteArray File(const QString& header, const QStringList& lines) {
    return (QStringList{header} + lines).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

}  // namespace bms_test
