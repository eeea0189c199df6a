// The diagram document: a round trip keeps boxes, edges, positions and
// settings; malformed or hostile documents are refused with a message and
// leave the diagram as it was.
#include "controls/diagramview/core/DiagramDocument.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace diagram {
namespace {

// Fills a diagram with values that are awkward to store as XML: quotes, angle brackets, an
// ampersand, a tab inside a key, a non-ASCII letter, fractions and a negative position.
void Fill(Diagram& diagram) {
    diagram.Settings().zoom = 150;
    diagram.Settings().backColor = kSystemWindowBackground;
    diagram.Settings().width = 812.5;
    Box a{.key = "PROGRAM|O'Neil <&>", .text = "O'Neil \"quoted\" <&>", .icon = "PROGRAM", .toolTip = "Program \"x\"",
          .tag = "PROGRAM|O'Neil <&>", .color = kSystemWindowText, .left = 12.25, .top = -3, .width = 96.5, .height = 28,
          .borderWidth = 3};
    Box b{.key = "PROGRAM|Zürich\tTab", .text = "Zürich", .left = 0.1, .top = 1e-3, .width = 60, .height = 28};
    diagram.AddBox(a);
    diagram.AddBox(b);
    // Only one field is set on each end, a text on the first and a style on the second, so mixing
    // up the ends would show in the comparison.
    Edge edge{.key = EdgeKey(a.key, "Calls", b.key), .from = a.key, .to = b.key, .color = 255, .tag = "t"};
    edge.ends[0].text = "calls";
    edge.ends[1].style = "arrow";
    diagram.AddEdge(edge);
    // A self loop names the same box at both ends, so the reader must accept one box ID twice
    // within an edge.
    Edge loop{.key = EdgeKey(b.key, "Calls", b.key), .from = b.key, .to = b.key};
    diagram.AddEdge(loop);
}

TEST(DiagramDocumentTest, RoundTripKeepsBoxesEdgesAndPositions) {
    Diagram written;
    Fill(written);
    QTemporaryDir folder;
    const QString path = folder.filePath("Calls.dgm.xml");
    QString error;
    ASSERT_TRUE(SaveDiagramDocument(written, path, error)) << error.toStdString();
    Diagram read;
    ASSERT_TRUE(LoadDiagramDocument(path, read, error)) << error.toStdString();
    // These counts must stop the test when they differ: the loops below advance both iterators but
    // test only the written one for its end, so a shorter read list would be overrun.
    ASSERT_EQ(read.BoxCount(), written.BoxCount());
    ASSERT_EQ(read.EdgeCount(), written.EdgeCount());
    for (auto w = written.Boxes().begin(), r = read.Boxes().begin(); w != written.Boxes().end(); ++w, ++r) {
        EXPECT_EQ(r->key, w->key);
        EXPECT_EQ(r->text, w->text);
        EXPECT_EQ(r->icon, w->icon);
        EXPECT_EQ(r->toolTip, w->toolTip);
        EXPECT_EQ(r->tag, w->tag);
        EXPECT_EQ(r->color, w->color);
        // The numbers are compared exactly, without a tolerance. Values such as 0.1 and 1e-3
        // therefore have to be written with enough digits to give the same double when parsed.
        EXPECT_EQ(r->left, w->left);
        EXPECT_EQ(r->top, w->top);
        EXPECT_EQ(r->width, w->width);
        EXPECT_EQ(r->height, w->height);
        EXPECT_EQ(r->borderWidth, w->borderWidth);
    }
    for (auto w = written.Edges().begin(), r = read.Edges().begin(); w != written.Edges().end(); ++w, ++r) {
        EXPECT_EQ(r->key, w->key);
        EXPECT_EQ(r->from, w->from);
        EXPECT_EQ(r->to, w->to);
        EXPECT_EQ(r->color, w->color);
        EXPECT_EQ(r->Caption(), w->Caption());
        EXPECT_EQ(r->ends[1].style, w->ends[1].style);
    }
    EXPECT_EQ(read.Settings().zoom, 150);
    EXPECT_EQ(read.Settings().backColor, kSystemWindowBackground);
    EXPECT_EQ(read.Settings().width, 812.5);
    // Writing both diagrams again and comparing the results also covers whatever the writer stores
    // that the loops above don't compare, such as the text of each end.
    EXPECT_EQ(WriteDiagramDocument(read), WriteDiagramDocument(written));
    EXPECT_TRUE(IsDiagramDocumentName(path));
    EXPECT_FALSE(IsDiagramDocumentName("Calls.xml"));
}

TEST(DiagramDocumentTest, RefusesMalformedAndHostileDocuments) {
    const char* box = R"(<Box ID="1" Key="P|A"/>)";
    // Each row breaks one rule, and its message is only a fragment that the error must contain.
    // The duplicate key row pairs P|A with p|a, so keys that differ only in case count as the same
    // box.
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"not XML", "<Diagram><Boxes>", "not well-formed"},
        {"other root", "<Scopes/>", "root element"},
        {"newer version", R"(<Diagram Version="2"/>)", "version 2"},
        {"bad version", R"(<Diagram Version="x"/>)", "Version"},
        {"unknown element", "<Diagram><Boxes/><Pictures/></Diagram>", "Pictures"},
        {"two box lists", "<Diagram><Boxes/><Boxes/></Diagram>", "Boxes"},
        {"box content", R"(<Diagram><Boxes><Box ID="1" Key="P|A"><Box ID="2" Key="P|B"/></Box></Boxes></Diagram>)",
         "content"},
        {"no key", R"(<Diagram><Boxes><Box ID="1"/></Boxes></Diagram>)", "Key"},
        {"duplicate id", std::string("<Diagram><Boxes>") + box + R"(<Box ID="1" Key="P|B"/></Boxes></Diagram>)", "ID 1"},
        {"duplicate key", std::string("<Diagram><Boxes>") + box + R"(<Box ID="2" Key="p|a"/></Boxes></Diagram>)",
         "twice"},
        {"bad number", R"(<Diagram><Boxes><Box ID="1" Key="P|A" Left="12px"/></Boxes></Diagram>)", "Left"},
        {"infinite", R"(<Diagram><Boxes><Box ID="1" Key="P|A" Top="inf"/></Boxes></Diagram>)", "Top"},
        {"huge width", R"(<Diagram><Boxes><Box ID="1" Key="P|A" Width="1e300"/></Boxes></Diagram>)", "Width"},
        {"bad flag", R"(<Diagram><Boxes><Box ID="1" Key="P|A" Visible="yes"/></Boxes></Diagram>)", "Visible"},
        {"edge to nowhere",
         std::string("<Diagram><Boxes>") + box +
             R"(</Boxes><Edges><Edge Key="e"><EdgeEnd Box="1"/><EdgeEnd Box="9"/></Edge></Edges></Diagram>)",
         "box ID 9"},
        {"edge with one end",
         std::string("<Diagram><Boxes>") + box + R"(</Boxes><Edges><Edge Key="e"><EdgeEnd Box="1"/></Edge></Edges></Diagram>)",
         "two EdgeEnd"},
    };
    for (const auto& c : cases) {
        Diagram diagram;
        // This box stands for a drawing that is already open. In the duplicate ID row the first
        // box is valid and the second is refused; had the reader added boxes directly as it went,
        // the count would be 2 instead of 1.
        diagram.AddBox(Box{.key = "KEEP|me"});
        QString error;
        EXPECT_FALSE(ReadDiagramDocument(QByteArray::fromStdString(c.text), diagram, error)) << c.name;
        EXPECT_TRUE(error.contains(c.message)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(diagram.BoxCount(), 1) << c.name;
    }
}

TEST(DiagramDocumentTest, RefusesAFileTooLargeBeforeReadingIt) {
    QTemporaryDir folder;
    QFile file(folder.filePath("Big.dgm.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused. The file holds no XML at
    // all, so getting the "too large" message rather than a parse error shows that the size is
    // tested first.
    ASSERT_TRUE(file.resize(kMaxDocumentBytes + 1));  // sparse
    file.close();
    Diagram diagram;
    QString error;
    EXPECT_FALSE(LoadDiagramDocument(file.fileName(), diagram, error));
    EXPECT_TRUE(error.contains("too large")) << error.toStdString();
    // A missing file must fail as well. Only the result is checked here, because error may still
    // hold the text of the call before.
    EXPECT_FALSE(LoadDiagramDocument(folder.filePath("missing.dgm.xml"), diagram, error));
}

}  // namespace
}  // namespace diagram
