/*
 * Parses DEFINE and DEFAULT statements from source text and checks the nodes they leave, the
 * messages raised and, for DEFAULT, the rules put in force. A test calls Parse first, then reads
 * the written statements and the message list that the call left in the fixture. Small helpers
 * cast nodes with a kind check and turn default rules into short strings, so that whole rule lists
 * can be compared with literals. Tables of malformed source record both the message with its
 * position and whether the statement survives.
 */
#include "ParseTestSupport.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DefaultRules.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A cast that checks the node's class mark first. Null comes back for a null node and for one of
// another kind, so callers test the result once to cover both.
template <class T>
T* As(CNode* node) {
    return node && node->IsKindOf(T::ClassMark()) ? static_cast<T*>(node) : nullptr;
}

// Passes null through at each step: no sequence, no slot at the index, or a slot that holds
// nothing. The result can go straight into As.
CNode* At(const CSequence* sequence, int index) {
    NodeRef* slot = sequence ? sequence->At(index) : nullptr;
    return slot ? slot->Get() : nullptr;
}

using Strings = std::vector<std::string>;

// Statements are written at program level; the generated main procedure
// that then wraps them is not what these tests look at.
class StatementTest : public ParseTest {
protected:
    // Parses the source and returns its statement as a T. Null means that there was not exactly
    // one written statement or that it is of another kind; a test that gets null should print the
    // messages to see which.
    template <class T>
    T* Only(const std::string& source) {
        Parse(source);
        const std::vector<CNode*> written = Written();
        return written.size() == 1 ? As<T>(written[0]) : nullptr;
    }
    // The messages beyond the loose-statement warning.
    Strings Diagnostics() const {
        // Each message text starts with its number and a space. The search is anchored at position
        // 0, so 5827 elsewhere in a text does not hide a message.
        Strings out;
        for (const std::string& m : messages)
            if (m.rfind("5827 ", 0) != 0) out.push_back(m);
        return out;
    }
    // The whole text has to match, number and position, as in "5859 1:9".
    bool Raised(const std::string& message) const {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
};

// ---------------------------------------------------------------------------
using DefineStatement = StatementTest;

// The declaration held by an ordinal or alias definition. Null when there are none, when there are
// several, or when the one present is not elementary.
CpliElementaryDeclare* OnlyDeclaration(const CpliDefineNode* definition) {
    const CSequence* declares = definition->GetDeclares();
    return declares && declares->Count() == 1 ? As<CpliElementaryDeclare>(At(declares, 0)) : nullptr;
}

// A member without VALUE takes a number by itself, here 0 for RED as the first one; written values
// are taken as they are, including the negative -3 for BLUE.
TEST_F(DefineStatement, DefinesOrdinals) {
    auto* statement = Only<CpliDefineStatement>(
        "DEFINE ORDINAL COLOR (RED, GREEN VALUE(5), BLUE VALUE(-3))\n"
        "  PRECISION(8) UNSIGNED;");
    ASSERT_NE(statement, nullptr) << testing::PrintToString(messages);
    EXPECT_EQ(Diagnostics(), Strings{});
    EXPECT_TRUE(statement->Key.Present());
    EXPECT_TRUE(statement->Semicolon.Present());
    auto* ordinal = As<CpliDefineOrdinal>(statement->GetDefineNode());
    ASSERT_NE(ordinal, nullptr);

    // `valueWritten` tells a value from the source apart from an assigned one: the VALUE mark is
    // present for GREEN and BLUE but not for RED, although all three have a Value.
    const struct {
        const char* name;
        int value;
        bool valueWritten;
    } members[] = {{"RED", 0, false}, {"GREEN", 5, true}, {"BLUE", -3, true}};
    // Guards the indexing below; the members are then compared in source order.
    ASSERT_EQ(ordinal->GetOrdinals()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* member = As<CpliOrdinal>(At(ordinal->GetOrdinals(), i));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->Repr.ToConstChar(), std::string(members[i].name));
        EXPECT_EQ(member->Value, members[i].value) << members[i].name;
        EXPECT_EQ(member->KeyValue.Present(), members[i].valueWritten) << members[i].name;
    }
    // The value mark is the VALUE keyword, which the mark writes.
    EXPECT_EQ(As<CpliOrdinal>(At(ordinal->GetOrdinals(), 2))->KeyValue.Start().Column() + 1, 50u);

    // The ordinal's own name is kept as an ordinary declaration, apart from the list of members.
    CpliElementaryDeclare* color = OnlyDeclaration(ordinal);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->Repr.ToConstChar(), std::string("COLOR"));
    const CpliAttrBase* attributes = color->GetAttrs();
    ASSERT_NE(attributes, nullptr);
    // The source writes just PRECISION(8) UNSIGNED; FIXED and BINARY are supplied for the
    // ordinal's type.
    for (Attr a : {aFIXED, aBINARY, aUNSIGNED}) EXPECT_TRUE(attributes->Is(a)) << AttrName(a).ToConstChar();
    EXPECT_EQ(attributes->precision, 8);
}

TEST_F(DefineStatement, DefinesAliases) {
    auto* statement = Only<CpliDefineStatement>("DEFINE ALIAS HANDLE_T POINTER;");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(Diagnostics(), Strings{});
    auto* alias = As<CpliDefineAlias>(statement->GetDefineNode());
    ASSERT_NE(alias, nullptr);
    // An alias has the same shape as the ordinal's type: one elementary declaration with the new
    // name, here carrying the attribute POINTER.
    CpliElementaryDeclare* handle = OnlyDeclaration(alias);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->Repr.ToConstChar(), std::string("HANDLE_T"));
    EXPECT_TRUE(handle->GetAttrs()->Is(aPOINTER));
}

TEST_F(DefineStatement, DefinesOneStructure) {
    auto* statement = Only<CpliDefineStatement>("DEFINE STRUCTURE 1 A, 2 B FIXED, 2 C CHAR(3);");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(Diagnostics(), Strings{});
    auto* structure = As<CpliDefineStructure>(statement->GetDefineNode());
    ASSERT_NE(structure, nullptr);
    // Three names are written but one declaration is held: the level 1 name A. Its type
    // constructor is what marks it as a structure.
    ASSERT_EQ(structure->GetDeclares()->Count(), 1);
    auto* declaration = As<CpliDeclare>(At(structure->GetDeclares(), 0));
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->Repr.ToConstChar(), std::string("A"));
    EXPECT_NE(As<CpliStructureConstructor>(declaration->GetTypeConstructor()), nullptr);
}

// A failed form leaves the statement without a definition; it stands when
// the ";" follows, and is dropped otherwise.
TEST_F(DefineStatement, ReportsMalformedDefinitions) {
    // Messages are "number line:column". Columns are one higher than in the literal because the
    // source is parsed shifted to column 2: the 5 in "DEFINE ALIAS 5;" is character 14 and is
    // reported at 1:15. Messages about the statement as a whole stand at 1:2.
    const struct {
        const char* source;
        const char* message;
        bool kept;
    } cases[] = {
        {"DEFINE FOO X;", "5859 1:9", false},
        {"DEFINE ALIAS 5;", "5854 1:15", true},
        {"DEFINE ALIAS H POINTER, X;", "5860 1:24", false},
        {"DEFINE ORDINAL 5 (A);", "5857 1:17", false},
        {"DEFINE ORDINAL C A;", "5953 1:19", true},
        {"DEFINE ORDINAL C (A, 5);", "5856 1:23", false},
        {"DEFINE ORDINAL C (A VALUE 5);", "5738 1:28", true},
        {"DEFINE ORDINAL C (A VALUE(5 B));", "5739 1:30", false},
        {"DEFINE STRUCTURE 1 A, 1 B;", "5858 1:2", true},
        {"DEFINE STRUCTURE X FIXED;", "5858 1:2", true},
    };
    for (const auto& c : cases) {
        Parse(c.source);
        EXPECT_TRUE(Raised(c.message)) << c.source << " gave " << testing::PrintToString(messages);
        const std::vector<CNode*> written = Written();
        // Null covers both ways of being dropped: nothing was written, or what was written is not
        // a DEFINE statement.
        auto* statement = written.size() == 1 ? As<CpliDefineStatement>(written[0]) : nullptr;
        EXPECT_EQ(statement != nullptr, c.kept) << c.source;
        if (statement) {
            // A statement that is kept after an error has no definition, so code that walks the
            // tree must expect null here.
            EXPECT_EQ(statement->GetDefineNode(), nullptr) << c.source;
        }
    }
}

// ---------------------------------------------------------------------------
using DefaultStatement = StatementTest;

// Writes a target the way the source does: "*" for all names, "A:H" for an interval, the bare
// prefix otherwise, with commas between ranges. "ABC,X:Z" is one target with two ranges.
std::string RangesOf(const CpliTarget* target) {
    switch (target->kind) {
        case CpliTarget::DESCRIPTORS: return "DESCRIPTORS";
        case CpliTarget::ALL: return "*";
        case CpliTarget::RANGE: break;
        default: return "?";
    }
    std::string out;
    for (CSeqIterator it(target->GetRanges()); it; ++it) {
        const auto* range = As<CpliRange>(*it);
        if (!out.empty()) out += ",";
        out += range->First.ToConstChar();
        if (range->kind == CpliRange::INTERVAL) out += std::string(":") + range->Last.ToConstChar();
    }
    // A RANGE target can be left with no ranges after errors; "()" keeps that visible in the
    // expected strings.
    return out.empty() ? "()" : out;
}

// "RANGES ATTRIBUTE ..." with the attributes in ascending order.
std::string RuleText(const CpliDefault* rule) {
    // Walks the attribute codes from 0 to 255, so the order of the names does not depend on the
    // source. "FIXED" written outside "BINARY" still gives "BINARY FIXED", and expected strings
    // have to follow that order.
    std::string out = RangesOf(rule->GetTarget());
    for (int a = 0; a < 256; ++a)
        if (rule->GetAttrs()->Is(Attr(a))) out += std::string(" ") + AttrName(Attr(a)).ToConstChar();
    return out;
}

// Lists the rules in the order they were written, unlike the list in force, which has the newest
// first.
Strings RulesOf(const CpliDefaultStatement* statement) {
    Strings out;
    for (CSeqIterator it(statement->GetDefaults()); it; ++it) out.push_back(RuleText(As<CpliDefault>(*it)));
    return out;
}

// Attributes behind a parenthesis are added to each rule inside it, through all levels. In the
// third case A collects BINARY, then FIXED, then STATIC; B gets STATIC alone, and C, outside the
// group, gets nothing.
TEST_F(DefaultStatement, FlattensFactoredSpecifications) {
    const struct {
        const char* source;
        Strings rules;
    } cases[] = {
        {"DEFAULT RANGE(A:H) FIXED, RANGE(I:N) FLOAT;", {"A:H FIXED", "I:N FLOAT"}},
        {"DEFAULT RANGE(A) FIXED, (RANGE(B), RANGE(C:D) BINARY) DECIMAL;",
         {"A FIXED", "B DECIMAL", "C:D BINARY DECIMAL"}},
        {"DEFAULT RANGE(C), ((RANGE(A) BINARY) FIXED, RANGE(B)) STATIC;",
         {"C", "A BINARY FIXED STATIC", "B STATIC"}},
        {"DFT RANGE(ABC, X:Z) FIXED;", {"ABC,X:Z FIXED"}},
        {"DEFAULT DESCRIPTORS BINARY;", {"DESCRIPTORS BINARY"}},
        {"DEFAULT RANGE(*) STATIC;", {"* STATIC"}},
    };
    for (const auto& c : cases) {
        Parse(c.source);
        const std::vector<CNode*> written = Written();
        auto* statement = written.size() == 1 ? As<CpliDefaultStatement>(written[0]) : nullptr;
        ASSERT_NE(statement, nullptr) << c.source << " gave " << testing::PrintToString(messages);
        EXPECT_EQ(Diagnostics(), Strings{}) << c.source;
        EXPECT_EQ(RulesOf(statement), c.rules) << c.source;
    }
}

// Only a target may open the list: anything else is no DEFAULT statement, and
// the reading leaves no message of its own.
TEST_F(DefaultStatement, NeedsATargetFirst) {
    // The same kind of group is accepted later in a list, after a first plain target; it is its
    // place at the start that is refused.
    Parse("DEFAULT (RANGE(A)) FIXED;");
    for (CNode* node : Written()) EXPECT_EQ(As<CpliDefaultStatement>(node), nullptr);
    // These are the numbers the specification list raises for its own faults; the first four
    // characters of a message are its number. Other messages may appear.
    for (const char* own : {"5665", "5698", "5699"})
        for (const std::string& m : messages) EXPECT_NE(m.substr(0, 4), own) << m;
}

// The written form keeps the grouping; its leaves lead to the flat rules.
TEST_F(DefaultStatement, KeepsTheWrittenForm) {
    auto* statement = Only<CpliDefaultStatement>("DEFAULT RANGE(A) FIXED, (RANGE(B), RANGE(C:D) BINARY) DECIMAL;");
    ASSERT_NE(statement, nullptr);
    EXPECT_TRUE(statement->KeyDft.Present());
    EXPECT_TRUE(statement->Semicolon.Present());
    // Two trees describe one statement: GetDefaults holds three flat rules, while this form holds
    // the two items as written, a leaf and a group.
    auto* form = As<CpliDefaultProsynthesis>(statement->GetProsynthesis());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->KeyDft.Present());
    EXPECT_TRUE(form->Semicolon.Present());
    ASSERT_EQ(form->GetSubDefaults()->Count(), 2);

    auto* leaf = As<CpliFactorisedDefault>(At(form->GetSubDefaults(), 0));
    // The leaf points to the very node in the flat list, not to an equal copy.
    EXPECT_EQ(leaf->GetDefault(), At(statement->GetDefaults(), 0));
    EXPECT_TRUE(leaf->GetAttrs()->Is(aFIXED));

    auto* group = As<CpliFactorisedDefault>(At(form->GetSubDefaults(), 1));
    // A group has no rule of its own; just its leaves lead to one. Code that follows GetDefault
    // has to allow for null.
    EXPECT_EQ(group->GetDefault(), nullptr);
    EXPECT_EQ(group->GetSubDefaults()->Count(), 2);
    EXPECT_TRUE(group->GetAttrs()->Is(aDECIMAL));
    // The written form keeps attributes where they stand: BINARY belongs to the inner C:D item,
    // although the flat rule for C:D has both BINARY and DECIMAL.
    EXPECT_FALSE(group->GetAttrs()->Is(aBINARY));
    auto* inner = As<CpliFactorisedDefault>(At(group->GetSubDefaults(), 1));
    // Index 2, because A and B take the first two places in the flat list.
    EXPECT_EQ(inner->GetDefault(), At(statement->GetDefaults(), 2));
}

// The newest rule is tried first.
TEST_F(DefaultStatement, PutsItsRulesInForce) {
    // The order is reversed within a statement too: I:N was written after A:H and is therefore
    // tried before it, with X from the second statement ahead of both.
    Parse("DEFAULT RANGE(A:H) FIXED, RANGE(I:N) FLOAT;\nDEFAULT RANGE(X) BINARY;\n");
    Strings inForce;
    for (const CpliDefault* rule : CurrentDefaultRules()) inForce.push_back(RuleText(rule));
    EXPECT_EQ(inForce, (Strings{"X BINARY", "I:N FLOAT", "A:H FIXED"}));
}

TEST_F(DefaultStatement, ReportsMalformedSpecifications) {
    // Three outcomes are told apart. A questionable range such as D:A is reported but kept as
    // written; a bound that is not a name drops its range and leaves "()"; a fault in the
    // structure of the list drops the statement or, for the unclosed group, that group alone.
    const struct {
        const char* source;
        const char* message;
        const char* rules;  // of the statement when it stands; null when it is dropped
    } cases[] = {
        {"DEFAULT RANGE(AB:C) FIXED;", "5663 1:16", "AB:C FIXED"},
        {"DEFAULT RANGE(A:BC) FIXED;", "5664 1:18", "A:BC FIXED"},
        {"DEFAULT RANGE(D:A) FIXED;", "5667 1:16", "D:A FIXED"},
        {"DEFAULT RANGE(A:A) FIXED;", "5667 1:16", "A:A FIXED"},
        {"DEFAULT RANGE(A B) FIXED;", "5660 1:18", "A FIXED"},
        {"DEFAULT RANGE(A;\nX = 1;", "5660 1:17", "A"},
        {"DEFAULT RANGE A;", "5659 1:16", nullptr},
        {"DEFAULT RANGE(1) FIXED;", "5661 1:16", "() FIXED"},
        {"DEFAULT RANGE(A:1) FIXED;", "5662 1:18", "() FIXED"},
        {"DEFAULT RANGE(A), FIXED;", "5665 1:20", nullptr},
        {"DEFAULT RANGE(A), (RANGE(B) FIXED;", "5698 1:35", "A"},  // the failed group is dropped
        {"DEFAULT RANGE(A) FIXED);", "5699 1:24", nullptr},
    };
    for (const auto& c : cases) {
        Parse(c.source);
        EXPECT_TRUE(Raised(c.message)) << c.source << " gave " << testing::PrintToString(messages);
        const std::vector<CNode*> written = Written();
        // Takes the first statement without asking for exactly one, since the row ending in "X =
        // 1;" has source for another statement after the DEFAULT.
        auto* statement = written.empty() ? nullptr : As<CpliDefaultStatement>(written[0]);
        // Must stop the test on a mismatch: past this point a statement implies that c.rules is
        // not null, and building a string from null below would be undefined.
        ASSERT_EQ(statement != nullptr, c.rules != nullptr) << c.source;
        if (statement) {
            // Compares with a list of one, so an extra rule left behind by a failed group would be
            // noticed.
            EXPECT_EQ(RulesOf(statement), Strings{c.rules}) << c.source;
        }
    }
}

}  // namespace
