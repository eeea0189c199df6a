/*
 * Loads XML from a file or a string into a Tag and reads it back by element name, attribute, child
 * list and text. Lookups chain from the root downwards, and a missing step yields an empty Tag
 * instead of an error, so a whole path can be written without checks in between. The last test
 * works on the global Legacy tag and the shared configuration, and it has to put back what it
 * changes.
 */
#include "servicelib/Tag.h"

#include "baselib/Configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const String kLegacyFile = ZIVO_FIXTURES_DIR "/servicelib/legacy.xml";

// EXPECT is used because ASSERT needs a function returning void. After a failed load the root is
// empty, so the callers' lookups read as empty and fail in their own checks.
Tag LoadFixture() {
    Tag root;
    EXPECT_TRUE(root.Load(kLegacyFile));
    return root;
}

// Plain strings let a whole child list be compared, and printed on failure, in one expectation.
std::vector<std::string> Names(const std::vector<Tag>& tags) {
    std::vector<std::string> names;
    for (const Tag& tag : tags)
        names.push_back(tag.Name().ToConstChar());
    return names;
}

TEST(ServicelibTag, ReadsKeysAsAttributesOrChildText) {
    // The root is a temporary that is gone after this line; the Tag taken from it remains usable.
    const Tag embedments = LoadFixture()["VAZ"]["PLI"]["Embedments"];
    struct Case {
        const char* language;
        const char* key;
        const char* value;
    };
    // The rows with an empty value cover keys that must read as empty text, not as a failure.
    const Case cases[] = {
        {"SQL", "Module", "SQL"},        {"SQL", "Entry", "SQLParse"},
        {"SQL", "PostProcess", "SQLPost"}, {"CICS", "Module", "CICS"},
        {"CICS", "Entry", "CICSParse"},  {"CICS", "Init", ""},
        {"IMS", "Module", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "." + c.key);
        EXPECT_EQ(embedments[c.language].Value(c.key), c.value);
    }
}

TEST(ServicelibTag, VisitsChildElementsInDocumentOrder) {
    const Tag root = LoadFixture();
    EXPECT_EQ(root.Name(), "Legacy");
    const Tag diagnostics = root["VAZ"]["PLI"]["OverloadedDiagnostics"];
    const std::vector<Tag> children = diagnostics.Children();
    // The repeated name keeps its place: children[2] is the second msg, with number 5502, while
    // lookup by name stops at 5501.
    EXPECT_EQ(Names(children), (std::vector<std::string>{"msg", "other", "msg"}));
    EXPECT_EQ(children[2].Attr("num"), "5502");
    EXPECT_EQ(children[2].Attr("sev").toInt(), 3);
    EXPECT_EQ(diagnostics["msg"].Attr("num"), "5501");   // the first of that name

    const Tag replace = root["VAZ"]["ForcedMacros"]["Replace"];
    const std::vector<TagAttribute> attributes = replace.Attributes();
    // Stops the test here if the count is off, since the next lines index into the vector.
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].Name, "Name");
    EXPECT_EQ(attributes[1].Value, "xyz");
    EXPECT_TRUE(replace.HasAttr("ReplaceWith"));
    // Attribute names are matched with regard to case.
    EXPECT_FALSE(replace.HasAttr("replacewith"));

    const Tag addition = root["VAZ"]["ForcedMacros"]["Addition"];
    EXPECT_EQ(addition["Add"].Text(), "%DCL TRACE CHAR; %TRACE = 'ON';");
    // A parent's text includes that of its descendants; Marker adds nothing, so the result equals
    // the text of Add.
    EXPECT_EQ(addition.Text(), "%DCL TRACE CHAR; %TRACE = 'ON';");
    EXPECT_EQ(addition["Marker"].Text(), "");
}

TEST(ServicelibTag, WhatIsMissingReadsAsEmpty) {
    const Tag root = LoadFixture();
    const Tag missing = root["VAZ"]["NoSuchDialect"]["Embedments"]["SQL"];
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Name(), "");
    EXPECT_EQ(missing.Attr("Module"), "");
    EXPECT_FALSE(missing.HasAttr("Module"));
    EXPECT_EQ(missing.Value("Module"), "");
    EXPECT_EQ(missing.Text(), "");
    EXPECT_TRUE(missing.Children().empty());
    EXPECT_TRUE(missing.Attributes().empty());
    // Here the element exists and just the attribute is missing, which reads as empty too.
    EXPECT_EQ(root["VAZ"]["SaveMacroParams"].Attr("NoSuchAttr"), "");
}

TEST(ServicelibTag, UnreadableDocumentsLeaveAnEmptyTag) {
    Tag tag;
    EXPECT_FALSE(tag.Load(ZIVO_FIXTURES_DIR "/servicelib/no-such-file.xml"));
    EXPECT_TRUE(tag.IsEmpty());
    for (const char* bad : {"", "   ", "not xml", "<a>", "<a></b>", "<a x=1/>", "<!-- only a comment -->"}) {
        SCOPED_TRACE(bad);
        // A good document is loaded before each bad one, so the emptiness checked afterwards comes
        // from the failed load and not from a tag that was never filled.
        ASSERT_TRUE(tag.LoadFromString("<ok/>"));
        EXPECT_FALSE(tag.LoadFromString(bad));
        EXPECT_TRUE(tag.IsEmpty());
    }
}

TEST(ServicelibTag, DecodesReferencesAndNonAsciiText) {
    Tag tag;
    ASSERT_TRUE(tag.LoadFromString(u"<a n=\"&lt;&amp;&quot;\">x &gt; y<![CDATA[<raw>]]><b>\u00e9\u6f22</b></a>"));
    EXPECT_EQ(tag.Attr("n"), "<&\"");
    // Text is joined in document order: "x > y", then the CDATA content with its angle brackets
    // kept as characters, then the text of b.
    EXPECT_EQ(tag.Text(), String(u"x > y<raw>\u00e9\u6f22"));
    EXPECT_EQ(tag["b"].Text(), String(u"\u00e9\u6f22"));
}

TEST(ServicelibTag, ChildOutlivesTheTagItCameFrom) {
    // The root is destroyed when the lambda returns, so the returned Tag must keep the data it
    // needs alive by itself.
    const Tag sql = [] {
        Tag root;
        root.Load(kLegacyFile);
        return root["VAZ"]["PLI"]["Embedments"]["SQL"];
    }();
    EXPECT_EQ(sql.Attr("Init"), "SQLInit");
}

TEST(ServicelibTag, LegacyLoadsOnceFromTheConfiguredFile) {
    const String saved = cfg->GetLegacyFileName();
    // An empty Legacy is what makes LoadLegacy read the file; the same reset is repeated below
    // before each new attempt.
    Legacy = Tag();
    cfg->SetLegacyFileName(kLegacyFile);
    EXPECT_TRUE(LoadLegacy());
    EXPECT_EQ(Legacy["VAZ"]["SaveMacroParams"].Attr("Dir"), "out/");

    // Once loaded, a changed file name does not reload it.
    cfg->SetLegacyFileName("no-such-file.xml");
    EXPECT_TRUE(LoadLegacy());
    EXPECT_FALSE(Legacy["VAZ"].IsEmpty());

    // The name of the absent file is still configured, so with Legacy emptied the load is tried
    // again and fails.
    Legacy = Tag();
    EXPECT_FALSE(LoadLegacy());

    // Without a configured name the shipped default document is read.
    Legacy = Tag();
    cfg->SetLegacyFileName("");
    EXPECT_TRUE(LoadLegacy());
    EXPECT_FALSE(Legacy["VAZ"]["IBM_VISUAL_AGE_20"]["Embedments"].IsEmpty());
    // Leaves Legacy unloaded and the old file name in place for tests that follow in the same
    // process.
    Legacy = Tag();
    cfg->SetLegacyFileName(saved);
}

}  // namespace
