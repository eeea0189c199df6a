// The object list of Copy, Cut and Paste: what a paste takes from a list,
// and a copy read back.
#include "controls/diagramview/DiagramClipboard.h"
#include "guikit/ObjectList.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

using diagramview::ObjectListForClipboard;
using diagramview::OffersObjectList;
using diagramview::PastedObjectIds;

namespace {

const QStringList kKnown{"VAZ#1", "VAZ#2", "PROGRAM#3", "FOLDER#4"};
bool Exists(const QString& id) { return kKnown.contains(id); }
bool IsFolder(const QString& id) { return id.startsWith("FOLDER#"); }

}  // namespace

TEST(DiagramClipboardTest, APasteTakesTheKnownObjectsAfterTheSeparator) {
    const struct {
        QStringList entries;
        QStringList ids;
    } cases[] = {
        {{" ", "VAZ#1", "PROGRAM#3"}, {"VAZ#1", "PROGRAM#3"}},
        {{" "}, {}},                                            // a copy of no box
        {{}, {}},
        {{"/home/u/a.pli", " ", "VAZ#1"}, {}},                  // files first: no object list
        {{"/home/u/a.pli"}, {}},
        {{" ", "VAZ#1", "", "VAZ#2"}, {"VAZ#1"}},               // the list ends at an empty entry
        {{" ", "VAZ#9", "VAZ#2"}, {"VAZ#2"}},                   // unknown ids are left out
        {{" ", "FOLDER#4", "VAZ#1"}, {"VAZ#1"}},                // folders are never drawn
        {{" ", "VAZ#1", "VAZ#1"}, {"VAZ#1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(PastedObjectIds(c.entries, Exists, IsFolder), c.ids) << c.entries.join("|").toStdString();
}

TEST(DiagramClipboardTest, ACopyReadsBackAsTheSameObjects) {
    for (const QStringList& ids : {QStringList{"VAZ#1", "PROGRAM#3"}, QStringList{}}) {
        std::unique_ptr<QMimeData> data(ObjectListForClipboard(ids));
        EXPECT_TRUE(OffersObjectList(data.get()));
        EXPECT_EQ(PastedObjectIds(ReadObjectList(*data, Exists), Exists, IsFolder), ids);
    }
    QMimeData text;
    text.setText("VAZ#1");
    EXPECT_FALSE(OffersObjectList(&text));
    EXPECT_FALSE(OffersObjectList(nullptr));
}
