/*
 * Builds XML documents node by node, writes them in indented and compact form, and reads them back
 * through both CXMLDocument and Tag. The shared concern is that what goes in comes out unchanged:
 * escaping, blanks, control characters and mixed content must survive either form. Node handles
 * may be null, and calls on them are expected to do nothing. File handling and very deep nesting
 * are covered as well.
 */
#include "servicelib/XMLDocument.h"

#include "servicelib/Tag.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using ZvXML::CXMLDocument;
using ZvXML::CXMLNode;

namespace {

// SetAttribute returns the node it was called on, so call refers to the MacroCall and the Param
// elements go beneath it. The "&" and "<kept>" are there to need escaping.
void BuildMacroParams(CXMLDocument& document) {
    CXMLNode root = document.CreateRoot("MacroParamsValue");
    CXMLNode call = root.AppendChild("MacroCall").SetAttribute("Name", "M1");
    call.AppendChild("Param").SetAttribute("Name", "P1").SetAttribute("Value", "1");
    call.AppendChild("Param").SetAttribute("Name", "P2").SetAttribute("Value", "A&B");
    root.AppendChild("MacroCall").SetAttribute("Name", "M2");
    root.AppendChild("Note").AppendText("text <kept>");
}

TEST(ServicelibXMLDocument, WritesIndentedAndCompactForms) {
    CXMLDocument document;
    BuildMacroParams(document);
    // An element without content closes itself, and one holding text stays on one line, since a
    // line break inside it would become part of the text.
    EXPECT_EQ(document.ToString(true),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<MacroParamsValue>\n"
              "  <MacroCall Name=\"M1\">\n"
              "    <Param Name=\"P1\" Value=\"1\"/>\n"
              "    <Param Name=\"P2\" Value=\"A&amp;B\"/>\n"
              "  </MacroCall>\n"
              "  <MacroCall Name=\"M2\"/>\n"
              "  <Note>text &lt;kept&gt;</Note>\n"
              "</MacroParamsValue>\n");
    // The compact form has no break after the declaration but still ends with one.
    EXPECT_EQ(document.ToString(false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<MacroParamsValue><MacroCall Name=\"M1\"><Param Name=\"P1\" Value=\"1\"/>"
              "<Param Name=\"P2\" Value=\"A&amp;B\"/></MacroCall><MacroCall Name=\"M2\"/>"
              "<Note>text &lt;kept&gt;</Note></MacroParamsValue>\n");
}

TEST(ServicelibXMLDocument, EveryValueSurvivesARoundTrip) {
    // An XML reader turns a raw "\r\n" into "\n" and raw line breaks and tabs in attributes into
    // blanks, so these must be written as character references. The codes 0E and 0F are not
    // allowed in XML 1.0, yet have to come back too. In the last value the "&" is escaped again,
    // giving "&amp;amp;" in the file.
    const String values[] = {
        "",
        "plain",
        "<&>\"'",
        "  blanks around  ",
        " ",
        "line\nbreak\r\nand\ttab",
        String(u"shift \x0E\u6f22\u5b57\x0F codes"),
        String(u"\u00e9t\u00e9"),
        "&amp; stays as written",
    };
    for (bool indent : {true, false}) {
        for (const String& value : values) {
            SCOPED_TRACE(value.ToConstChar());
            CXMLDocument document;
            CXMLNode root = document.CreateRoot("r");
            root.AppendChild("e").SetAttribute("v", value).AppendText(value);
            // A second child gives the indented form a line break right after e, which must not
            // leak into its text.
            root.AppendChild("sibling");

            Tag read;
            // Reading through Tag checks the writer against the other reading class, not just
            // against CXMLDocument itself.
            ASSERT_TRUE(read.LoadFromString(document.ToString(indent)));
            EXPECT_EQ(read["e"].Attr("v"), value);
            EXPECT_EQ(read["e"].Text(), value);
        }
    }
}

TEST(ServicelibXMLDocument, IndentingNeverChangesMixedContent) {
    CXMLDocument document;
    CXMLNode root = document.CreateRoot("r");
    CXMLNode mixed = root.AppendChild("mixed");
    mixed.AppendText("before ");
    // The nested elements matter: indentation has to stay off for the whole subtree of mixed, not
    // just for its direct children. A single added blank or line break would alter "before x
    // after".
    mixed.AppendChild("inner").AppendChild("deeper").AppendText("x");
    mixed.AppendText(" after");

    CXMLDocument read;
    ASSERT_TRUE(read.LoadFromString(document.ToString(true)));
    EXPECT_EQ(read.GetRoot().GetChild("mixed").GetText(), "before x after");
}

TEST(ServicelibXMLDocument, SavesAndLoadsFiles) {
    // A writable array, because mkdtemp fills in the X characters in place.
    char folderTemplate[] = "/tmp/xmldocXXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const String path = folder + "/P1.macro.xml";

    CXMLDocument written;
    BuildMacroParams(written);
    ASSERT_TRUE(written.SaveFormatted(path, true));
    // Saving does not create missing folders; it reports failure.
    EXPECT_FALSE(written.SaveFormatted(folder + "/missing/P1.macro.xml", true));

    CXMLDocument read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.ToString(true), written.ToString(true));
    EXPECT_FALSE(read.Load(folder + "/missing.xml"));
    // The document held a root from the earlier load, so a failed load discards the old content.
    EXPECT_TRUE(read.GetRoot().IsNull());
    std::filesystem::remove_all(folder);
}

TEST(ServicelibXMLDocument, NavigatesElementsAndToleratesNullNodes) {
    CXMLDocument document;
    // The texts "text" and "between" sit among the elements to show that child and sibling steps
    // pass over them.
    ASSERT_TRUE(document.LoadFromString(
        "<slice>text<definition><points/>between<lists a='1'/></definition><definition/></slice>"));
    const CXMLNode root = document.GetRoot();
    EXPECT_EQ(root.GetName(), "slice");
    const CXMLNode definition = root.GetFirstChild();
    // Two handles reached by different ways compare equal when they stand for the same node.
    EXPECT_EQ(definition, root.GetChild("definition"));
    EXPECT_EQ(definition.GetFirstChild().GetName(), "points");
    EXPECT_EQ(definition.GetFirstChild().GetNextSibling().GetAttribute("a"), "1");
    EXPECT_TRUE(definition.GetFirstChild().GetNextSibling().GetNextSibling().IsNull());
    EXPECT_EQ(definition.GetNextSibling().GetName(), "definition");
    EXPECT_EQ(definition.GetParent(), root);
    EXPECT_TRUE(root.GetParent().IsNull());

    CXMLNode none = root.GetChild("missing");
    EXPECT_FALSE(none);
    EXPECT_EQ(none.GetName(), "");
    EXPECT_EQ(none.GetAttribute("a"), "");
    EXPECT_TRUE(none.GetFirstChild().IsNull());
    // Appending to a null node gives another null node, so a chain of building calls can run on
    // without a check; the next line does the same with attribute and text.
    EXPECT_TRUE(none.AppendChild("x").IsNull());
    none.SetAttribute("a", "b").AppendText("t");
}

// Parsing, collecting text, writing and destroying the document each have to cope with 200000
// levels. One nested call per level could overflow the stack, so such work has to go by loops or a
// stack of its own.
TEST(ServicelibXMLDocument, DeepDocumentsDoNotExhaustTheStack) {
    constexpr int depth = 200000;
    std::string deep;
    for (int i = 0; i < depth; ++i)
        deep += "<d>";
    deep += "x";
    for (int i = 0; i < depth; ++i)
        deep += "</d>";

    CXMLDocument document;
    ASSERT_TRUE(document.LoadFromString(deep));
    EXPECT_EQ(document.GetRoot().GetText(), "x");
    // The compact form adds no layout inside the root, so the output is the input between the
    // declaration and the final line break.
    EXPECT_EQ(document.ToString(false), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + deep + "\n");
}

}  // namespace
