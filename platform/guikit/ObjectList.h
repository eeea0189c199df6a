#pragma once
// The object list that the clipboard and drag and drop carry between the
// browsers (and other programs): file and folder paths, then an entry of one
// blank, then repository object ids. It travels as our own MIME type, and its
// files also as text/uri-list so a file manager takes them.
//
// The private format: "ZVOL", a version byte (1), then a 32-bit big-endian
// entry count and, per entry, a 32-bit big-endian byte length and that many
// bytes of UTF-8. A reader checks every length against what is left.
#include "guikit/Export.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

class QMimeData;

inline constexpr char kObjectListMimeType[] = "application/x-zivo-object-list";
inline const QString kObjectListSeparator = QStringLiteral(" ");

GUIKIT_API QByteArray EncodeObjectList(const QStringList& entries);
// nullopt with `error` set when the bytes are not a whole, well-formed list.
GUIKIT_API std::optional<QStringList> DecodeObjectList(const QByteArray& bytes, QString* error = nullptr);

// Files first, the separator, then ids (either part may be empty).
GUIKIT_API QStringList MakeObjectList(const QStringList& files, const QStringList& objectIds);
// The list in our format, its files as text/uri-list, the whole as text.
GUIKIT_API QMimeData* ObjectListMimeData(const QStringList& entries);

// Reads an object list from a clipboard or drop: our format, else the local
// files of a text/uri-list. Entries up to the first empty one; files before
// the separator as they are; ids after it only when `objectExists` knows them.
GUIKIT_API QStringList ReadObjectList(const QMimeData& data, const std::function<bool(const QString&)>& objectExists);
