/*
 * Packs a list of files and object ids into bytes for the clipboard or a drag, and reads it back.
 * The bytes are a fixed mark, the entry count, then each entry as its length and UTF-8 text. One
 * separator entry divides files from ids; writer and reader both depend on it. Decoding checks
 * each length before use and gives either the whole list or nothing.
 */
#include "guikit/ObjectList.h"

#include <QMimeData>
#include <QUrl>

namespace {
constexpr char kMagic[] = {'Z', 'V', 'O', 'L', 1};
// The array has no closing zero, so its size, 5, is passed along wherever it is used.
constexpr int kMagicSize = sizeof kMagic;

void PutWord(QByteArray& out, quint32 value) {
    // Highest byte first, whatever the machine's own order: 258 is written as 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Reads a 32-bit word at `pos`; false when fewer than four bytes are left.
bool TakeWord(const QByteArray& in, qsizetype& pos, quint32& value) {
    if (in.size() - pos < 4)
        return false;
    value = 0;
    // The cast to quint8 keeps a byte above 127 from being extended as a negative number and
    // spoiling the higher bits.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(in[pos + i]);
    pos += 4;
    return true;
}

std::optional<QStringList> Fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return std::nullopt;
}
}  // namespace

// The list with the single entry "ab" takes 5 + 4 + 4 + 2 = 15 bytes. Lengths count UTF-8 bytes,
// not characters.
QByteArray EncodeObjectList(const QStringList& entries) {
    QByteArray out(kMagic, kMagicSize);
    PutWord(out, quint32(entries.size()));
    for (const QString& entry : entries) {
        QByteArray utf8 = entry.toUtf8();
        PutWord(out, quint32(utf8.size()));
        out.append(utf8);
    }
    return out;
}

std::optional<QStringList> DecodeObjectList(const QByteArray& bytes, QString* error) {
    if (!bytes.startsWith(QByteArray(kMagic, kMagicSize)))
        return Fail(error, QStringLiteral("not an object list"));
    qsizetype pos = kMagicSize;
    quint32 count = 0;
    if (!TakeWord(bytes, pos, count))
        return Fail(error, QStringLiteral("object list without its entry count"));
    // Every entry needs at least its length word: a count beyond that is a lie.
    if (count > quint64(bytes.size() - pos) / 4)
        return Fail(error, QStringLiteral("object list announces %1 entries in %2 bytes").arg(count).arg(bytes.size()));
    QStringList entries;
    // The count has been checked against the bytes left, so a false one cannot ask for a huge
    // reserve: 15 bytes leave 6 after the count, room for one entry at most.
    entries.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        if (!TakeWord(bytes, pos, length) || length > quint64(bytes.size() - pos))
            return Fail(error, QStringLiteral("object list entry %1 runs past the end").arg(i + 1));
        entries.append(QString::fromUtf8(bytes.constData() + pos, qsizetype(length)));
        pos += qsizetype(length);
    }
    // Bytes left over make the whole list invalid, even though every entry was read.
    if (pos != bytes.size())
        return Fail(error, QStringLiteral("object list followed by %1 stray bytes").arg(bytes.size() - pos));
    return entries;
}

QStringList MakeObjectList(const QStringList& files, const QStringList& objectIds) {
    QStringList entries = files;
    entries.append(kObjectListSeparator);
    entries.append(objectIds);
    return entries;
}

// The caller owns the returned data. Files are offered as URLs too, so that other programs can
// take them; ids go only into the list format and the plain text.
QMimeData* ObjectListMimeData(const QStringList& entries) {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kObjectListMimeType), EncodeObjectList(entries));
    QList<QUrl> urls;
    for (const QString& entry : entries) {
        if (entry == kObjectListSeparator)
            break;
        urls.append(QUrl::fromLocalFile(entry));
    }
    if (!urls.isEmpty())
        data->setUrls(urls);
    data->setText(entries.join(QLatin1Char('\n')));
    return data;
}

QStringList ReadObjectList(const QMimeData& data, const std::function<bool(const QString&)>& objectExists) {
    QStringList source;
    const QString mime = QString::fromLatin1(kObjectListMimeType);
    if (data.hasFormat(mime)) {
        // The own format wins when present: if it cannot be decoded the result is empty, and the
        // URLs are not tried.
        source = DecodeObjectList(data.data(mime)).value_or(QStringList());
    } else {
        for (const QUrl& url : data.urls())
            if (url.isLocalFile())
                source.append(url.toLocalFile());
    }
    QStringList result;
    bool afterSeparator = false;
    for (const QString& entry : source) {
        // An empty entry ends the list; whatever follows it is ignored.
        if (entry.isEmpty())
            break;
        if (afterSeparator) {
            // Only ids are checked, and ones that no longer exist are dropped; files pass
            // unchecked. With 7 known and 9 not, file, separator, 7, 9 gives file, separator, 7.
            if (objectExists(entry))
                result.append(entry);
        } else {
            result.append(entry);
            afterSeparator = entry == kObjectListSeparator;
        }
    }
    return result;
}
