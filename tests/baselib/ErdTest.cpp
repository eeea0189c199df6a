/*
 * Exercises the ERD store: entities found by kind and name, the attributes and metrics they carry,
 * relations held as comma-separated text, and the text dump of the whole. Almost every test builds
 * its own store or entity, so order between tests does not matter; the last one works on the
 * process-wide Erd and resets it before and after use. Several tests hold a reference returned by
 * an add call across later additions and compare addresses, so they rely on entities never moving.
 */
#include "baselib/Erd.h"

#include "baselib/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the stored order and any repeated names, so a test can see appended attributes that a
// lookup by name would hide.
std::vector<std::string> AttrNames(const CErdEntity& entity) {
    std::vector<std::string> names;
    for (const CErdAttr& attr : entity.Attrs())
        names.push_back(attr.Name().ToConstChar());
    return names;
}

TEST(BaselibErd, EntitiesAreUniqueByExactKindAndName) {
    ERD store;
    CErdEntity& program = store.Entities.Add("PROGRAM", "P1");
    CErdEntity& entry = store.Entities.Add("PROGRAMENTRY", "P1");
    // Differs from the first entity only in the case of the kind, and must still become an entity
    // of its own.
    CErdEntity& otherCase = store.Entities.Add("Program", "P1");
    // Many later additions must not move the entities handed out before.
    for (int i = 0; i < 1000; ++i)
        store.Entities.Add("DATAPORT", Whole(i));

    // Adding a known pair hands back the existing entity, whichever add call is used. The
    // comparison is by address, so an equal copy would fail.
    EXPECT_EQ(&store.Entities.Add("PROGRAM", "P1"), &program);
    EXPECT_EQ(&store.Entities.AddProduced("PROGRAM", "P1"), &program);
    EXPECT_EQ(store.Entities.GetPtr("PROGRAMENTRY", "P1"), &entry);
    EXPECT_EQ(store.Entities.GetPtr("Program", "P1"), &otherCase);
    // Names are matched with case as well. A failed lookup returns null and creates nothing, which
    // the count below confirms.
    EXPECT_EQ(store.Entities.GetPtr("PROGRAM", "p1"), nullptr);
    EXPECT_EQ(store.Entities.GetPtr("NOKIND", "P1"), nullptr);
    // Three named entities plus 1000 from the loop. Items keep insertion order, so index 3 is the
    // first DATAPORT, named from Whole(0).
    ASSERT_EQ(store.Entities.Count(), 1003);
    EXPECT_EQ(&store.Entities.Items()[0], &program);
    EXPECT_EQ(store.Entities.Items()[3].Name(), "0");
}

TEST(BaselibErd, AttributesKeepOrderAndTheLastValueCounts) {
    ERD store;
    CErdEntity& program = store.Entities.Add("PROGRAM", "P1");
    program << Attr("CallStatementsNum", 2, 1) << Attr("Language", "VAZ", 0);
    // The metrics pass reads the earlier count before it appends the new one.
    program << Attr("CallStatementsNum", program.GetIntAttrValue("CallStatementsNum") + 3, 1);
    // The pair already exists, so this attribute lands on the same entity as its fourth, after the
    // second CallStatementsNum.
    store.Entities.Add("PROGRAM", "P1") << Attr("Language", String("PL/I"), 0);

    // Appending never replaces: both names are listed twice. Lookups by name take the last entry,
    // so the count reads 2 + 3 = 5 and the language PL/I.
    EXPECT_EQ(AttrNames(program),
              (std::vector<std::string>{"CallStatementsNum", "Language", "CallStatementsNum", "Language"}));
    EXPECT_EQ(program.GetIntAttrValue("CallStatementsNum"), 5);
    EXPECT_EQ(program.GetAttrValue("Language"), "PL/I");
    // A missing attribute reads as 0 or as empty text, the same as a stored 0 or "". Only FindAttr
    // tells the two apart.
    EXPECT_EQ(program.GetIntAttrValue("Missing"), 0);
    EXPECT_EQ(program.GetAttrValue("Missing"), "");
    EXPECT_EQ(program.FindAttr("Missing"), nullptr);
}

TEST(BaselibErd, AttrKeepsValueKindAndType) {
    // One row per accepted value type. The last argument of Attr picks the type: 0 is Text, 1
    // Integer, 3 Boolean. The value is kept as text in each row, while asInt shows how it reads as
    // a number: "12" gives 12, "abc" gives 0 and "true" gives 1.
    struct Case {
        CErdAttr attr;
        const char* text;
        CErdAttr::AttrType type;
        int asInt;
    };
    const Case cases[] = {
        {Attr("a", "abc", 0), "abc", CErdAttr::Text, 0},
        {Attr("a", String("12"), 0), "12", CErdAttr::Text, 12},
        {Attr("a", u"wide", 0), "wide", CErdAttr::Text, 0},
        {Attr("a", 42, 1), "42", CErdAttr::Integer, 42},
        {Attr("a", -7, 1), "-7", CErdAttr::Integer, -7},
        {Attr("a", 0, 1), "0", CErdAttr::Integer, 0},
        {Attr("a", 3u, 1), "3", CErdAttr::Integer, 3},
        {Attr("a", std::size_t(9), 1), "9", CErdAttr::Integer, 9},
        {Attr("a", true, 3), "true", CErdAttr::Boolean, 1},
        {Attr("a", false, 3), "false", CErdAttr::Boolean, 0},
        {Attr("a", static_cast<const char*>(nullptr), 0), "", CErdAttr::Text, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.attr.Value(), c.text);
        EXPECT_EQ(c.attr.Type(), c.type);
        EXPECT_EQ(c.attr.IntValue(), c.asInt);
    }
}

TEST(BaselibErd, ProducedEntityKeepsItsFirstPosition) {
    ERD store;
    const FileCoordinate first(0, 10, 2);
    const FileCoordinate second(1, 20, 4);

    // Being produced does not depend on having a position: with a null position the flag is set
    // and the location stays null.
    CErdEntity& decision = store.Entities.AddProduced("DECISION", "D", nullptr);
    EXPECT_TRUE(decision.IsProduced());
    EXPECT_EQ(decision.Location(), nullptr);

    CErdEntity& program = store.Entities.Add("PROGRAM", "P");
    EXPECT_FALSE(program.IsProduced());
    // The entity began as a plain one; this call marks it produced and gives it its position. The
    // second position must not replace the first, and the plain Add after it must not clear the
    // mark.
    store.Entities.AddProduced("PROGRAM", "P", &first);
    store.Entities.AddProduced("PROGRAM", "P", &second);
    store.Entities.Add("PROGRAM", "P");
    EXPECT_TRUE(program.IsProduced());
    ASSERT_NE(program.Location(), nullptr);
    EXPECT_EQ(*program.Location(), first);

    CEmpty node;
    node.SetNodeStart(FileCoordinate(2, 30, 7));
    // The position comes from the start of the node, and a null node yields a null position, which
    // AddProduced accepts.
    CErdEntity& located = store.Entities.AddProduced("PROGRAM", "Q", ERD::Location(&node));
    ASSERT_NE(located.Location(), nullptr);
    EXPECT_EQ(*located.Location(), FileCoordinate(2, 30, 7));
    EXPECT_EQ(ERD::Location(nullptr), nullptr);
}

TEST(BaselibErd, MetricsAreSetByName) {
    CErdEntity program("PROGRAM", "P");
    program.SetMetric("Volume", 1.5);
    program.SetMetric("Effort", 2);
    // Unlike an attribute, a metric is replaced in place: two metrics remain, and Volume stays at
    // index 0 with 3.25.
    program.SetMetric("Volume", 3.25);
    ASSERT_EQ(program.Metrics().size(), 2u);
    EXPECT_EQ(program.Metrics()[0].Name, "Volume");
    EXPECT_EQ(program.GetMetric("Volume"), 3.25);
    // The second argument is what a missing metric returns.
    EXPECT_EQ(program.GetMetric("Missing", -1), -1);
}

TEST(BaselibErd, RelationsSplitIntoFieldsAndDropRepeats) {
    ERD store;
    const CErdEntity& program = store.Entities.Add("PROGRAM", "P");
    const CErdEntity& entry = store.Entities.Add("PROGRAMENTRY", "E");
    store.Relations.Add("VAZ, SRC, PROGRAM, P, DefinesProgram");
    store.Relations.Add("PROGRAM", "P", "PROGRAMENTRY", "E", "Has");
    store.Relations.Add("Has", program, entry);                      // same text as above
    store.Relations.Add("VAZ, SRC, PROGRAM, P, DefinesProgram");     // repeated
    store.Relations.Add("odd text without fields");
    store.Relations.Add("A, B, C, D, E, F");

    // Six additions less two repeats leave four, in order of first addition. Repeats are
    // recognised by their text, whichever overload built it.
    const auto& items = store.Relations.Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].FromKind(), "VAZ");
    EXPECT_EQ(items[0].FromName(), "SRC");
    EXPECT_EQ(items[0].ToKind(), "PROGRAM");
    EXPECT_EQ(items[0].ToName(), "P");
    EXPECT_EQ(items[0].Relation(), "DefinesProgram");
    EXPECT_EQ(items[1].Text(), "PROGRAM, P, PROGRAMENTRY, E, Has");
    EXPECT_TRUE(items[1].HasFields());
    // Item 2 has one part and item 3 has six. Only text of five parts is split into fields; other
    // text is kept whole, with an empty relation name.
    for (int i : {2, 3}) {
        EXPECT_FALSE(items[i].HasFields());
        EXPECT_EQ(items[i].Relation(), "");
    }
    EXPECT_EQ(items[3].Text(), "A, B, C, D, E, F");
}

TEST(BaselibErd, DumpIsDeterministicAndResetEmptiesTheStore) {
    ERD store;
    const std::string empty = store.Dump();
    EXPECT_EQ(empty, "erd \"\" return-code none\n");

    store.Name = "P";
    store.SetReturnCode(2);
    const FileCoordinate at(0, 4, 1);
    // The value holds quotes, a line break and a backslash, so the dump has to escape each of them
    // to keep one attribute on one line.
    store.Entities.AddProduced("PROGRAM", "P", &at) << Attr("Source", "a \"b\"\nc\\", 0) << Attr("Main", true, 3);
    store.Entities.Add("PLIINCLUDE", "INC").SetMetric("Lines", 0.5);
    store.Relations.Add("VAZ", "S", "PLIINCLUDE", "INC", "Includes");

    // Entities come in insertion order, each followed by its attributes and metrics, and relations
    // come last. The position is printed as file:line:column.
    EXPECT_EQ(store.Dump(),
              "erd \"P\" return-code 2\n"
              "entity \"PROGRAM\" \"P\" produced at 0:4:1\n"
              "  attr \"Source\" 0 \"a \\\"b\\\"\\nc\\\\\"\n"
              "  attr \"Main\" 3 \"true\"\n"
              "entity \"PLIINCLUDE\" \"INC\"\n"
              "  metric \"Lines\" 0.5\n"
              "relation \"VAZ, S, PLIINCLUDE, INC, Includes\"\n");

    // Comparing with the dump of the new store shows that the name and return code are cleared
    // too, not just the entities and relations.
    store.Reset();
    EXPECT_EQ(store.Dump(), empty);
    EXPECT_EQ(store.Entities.GetPtr("PROGRAM", "P"), nullptr);
    // A relation dropped as a repeat before the reset is new again after it.
    store.Relations.Add("VAZ", "S", "PLIINCLUDE", "INC", "Includes");
    EXPECT_EQ(store.Relations.Count(), 1);
}

TEST(BaselibErd, TheProcessStoreIsOneObject) {
    ASSERT_NE(Erd, nullptr);
    // Other tests in the same process may have filled this store, so it is emptied before the
    // checks.
    Erd->Reset();
    Erd->SetReturnCode(1);
    Erd->Entities.Add("VAZ", "S");
    EXPECT_EQ(Erd->GetReturnCode(), 1);
    Erd->Reset();
    // The return code is optional: after a reset it has no value, which differs from a code of 0.
    EXPECT_FALSE(Erd->GetReturnCode().has_value());
    EXPECT_EQ(Erd->Entities.Count(), 0);
}

}  // namespace
