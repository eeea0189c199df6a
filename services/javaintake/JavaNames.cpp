/*
 * Decides whether a text can serve as a Java name and splits package names into folders.
 * IsJavaIdentifier checks characters first and reserved words last, IsJavaPackageName applies it
 * to every dotted segment, and PackageFolders splits only a name that passed. There is no shared
 * state and no call order to keep.
 */
#include "services/javaintake/JavaNames.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Reserved words and literals of the language (sorted for the binary search).
constexpr std::array<std::u16string_view, 54> kReserved = {
    u"_",        u"abstract", u"assert",     u"boolean",   u"break",      u"byte",      u"case",
    u"catch",    u"char",     u"class",      u"const",     u"continue",   u"default",   u"do",
    u"double",   u"else",     u"enum",       u"extends",   u"false",      u"final",     u"finally",
    u"float",    u"for",      u"goto",       u"if",        u"implements", u"import",    u"instanceof",
    u"int",      u"interface", u"long",      u"native",    u"new",        u"null",      u"package",
    u"private",  u"protected", u"public",    u"return",    u"short",      u"static",    u"strictfp",
    u"super",    u"switch",   u"synchronized", u"this",    u"throw",      u"throws",    u"transient",
    u"true",     u"try",      u"void",       u"volatile",  u"while"};

// The search compares UTF-16 code units, so a new word must go in at its sorted place ("_" stands
// before "a") or lookups may miss it. The match is exact: "class" is reserved, "Class" and
// "class1" are not.
bool IsReserved(QStringView text) {
    const std::u16string_view word(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    return std::binary_search(kReserved.begin(), kReserved.end(), word);
}

bool IsStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
bool IsPart(QChar c) { return IsStart(c) || c.isDigit(); }

}  // namespace

bool IsJavaIdentifier(QStringView text) {
    if (text.isEmpty() || !IsStart(text.front())) return false;
    if (!std::all_of(text.begin(), text.end(), IsPart)) return false;
    return !IsReserved(text);
}

bool IsJavaPackageName(QStringView text) {
    if (text.isEmpty()) return false;
    // The split keeps empty segments, so "com..acme", ".com" and "com." each yield an empty one
    // and are refused.
    for (QStringView segment : text.split(u'.'))
        if (!IsJavaIdentifier(segment)) return false;
    return true;
}

QStringList PackageFolders(QStringView packageName) {
    QStringList folders;
    if (!IsJavaPackageName(packageName)) return folders;
    for (QStringView segment : packageName.split(u'.')) folders << segment.toString();
    return folders;
}
