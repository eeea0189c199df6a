// The object list of the clipboard and drag and drop: our format read back
// whole, every length checked against what is left, ids kept only when the
// repository knows them.
#include "guikit/ObjectList.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray Header(quint32 count) {
    QByteArray bytes("ZVOL\x01", 5);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((count >> shift) & 0xFF));
    return bytes;
}

QByteArray Word(quint32 value) { return Header(value).mid(5); }

TEST(ObjectList, RoundTripsFilesSeparatorAndIds) {
    const QStringList entries = MakeObjectList({QStringLiteral("/tmp/a b/ÄRGER.pli")}, {QStringLiteral("VAZ#3"), QStringLiteral("PLIINCLUDE#1")});
    EXPECT_EQ(DecodeObjectList(EncodeObjectList(entries)), entries);
    EXPECT_EQ(DecodeObjectList(EncodeObjectList({})), QStringList());
}

TEST(ObjectList, MalformedBytesAreRefusedWithAReason) {
    const QByteArray good = EncodeObjectList({QStringLiteral("VAZ#3")});
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"wrong magic", QByteArray("ZVOX\x01") + Word(0)},
        {"wrong version", QByteArray("ZVOL\x02", 5) + Word(0)},
        {"no count", QByteArray("ZVOL\x01", 5)},
        {"count beyond the bytes", Header(0xFFFFFFFF)},
        {"count one too many", Header(2) + Word(1) + "A"},
        {"length past the end", Header(1) + Word(0x7FFFFFFF) + "A"},
        {"truncated length", Header(1) + QByteArray("\0\0", 2)},
        {"stray bytes", good + "X"},
        {"cut in the last entry", good.chopped(1)},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(DecodeObjectList(c.bytes, &error), std::nullopt) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(ObjectList, ReadingKeepsFilesAndOnlyKnownIdsUpToTheFirstEmptyEntry) {
    auto known = [](const QString& id) { return id == QLatin1String("VAZ#3"); };
    std::unique_ptr<QMimeData> ours(ObjectListMimeData(
        {QStringLiteral("/src/A.pli"), kObjectListSeparator, QStringLiteral("VAZ#9"), QStringLiteral("VAZ#3"),
         QString(), QStringLiteral("VAZ#3")}));
    EXPECT_EQ(ReadObjectList(*ours, known),
              (QStringList{QStringLiteral("/src/A.pli"), kObjectListSeparator, QStringLiteral("VAZ#3")}));
    // Its files travel as URLs for other programs too.
    EXPECT_EQ(ours->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/src/A.pli"))});

    // A file manager's drop: local files only.
    QMimeData outside;
    outside.setUrls({QUrl::fromLocalFile(QStringLiteral("/src/B.pli")), QUrl(QStringLiteral("https://example.org/x"))});
    EXPECT_EQ(ReadObjectList(outside, known), QStringList{QStringLiteral("/src/B.pli")});

    // A malformed list of ours gives nothing rather than part of it.
    QMimeData broken;
    broken.setData(QString::fromLatin1(kObjectListMimeType), Header(3) + Word(1) + "A");
    EXPECT_TRUE(ReadObjectList(broken, known).isEmpty());
}

}  // namespace
