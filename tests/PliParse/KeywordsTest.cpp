/*
 * Checks how statement words become keyword codes, and how labels are attached to a parsed
 * statement. Single tokens go through the statement lookup, while small local tables exercise the
 * general sorted and unsorted searches on their own. Both searches report a missing name as the
 * table's length, not as a negative number. The label test swaps in a recording callback, which is
 * process-wide state, and puts the former one back at the end.
 */
#include "PliParse/Keywords.h"
#include "VAZ/Nodes/Nodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

lex Token(lextype kind, const String& text) { return lex(kind, text, Pos(), Pos()); }

struct KeywordCase {
    const char16_t* text;
    lextype kind;
    int code;
};

}  // namespace

// The abbreviation table runs parallel to the full spellings, so each slot needs a spelling that
// leads back to its own code, even for a keyword that has no shorter form.
TEST(PliParseKeywords, EverySpellingYieldsItsCode) {
    for (int code = 0; code < kStatementKeywordCount; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(StatementKeyword(Token(ltIdent, String(StatementKeywordTable[code]))), code);
        EXPECT_EQ(StatementKeyword(Token(ltIdent, String(StatementAbbreviationTable[code]))), code);
    }
}

TEST(PliParseKeywords, StatementKeywordCases) {
    // ALL has code 0, so a caller must compare with kwNone and not test for zero. The token kind
    // counts too: DO as a string is no keyword.
    const KeywordCase cases[] = {
        {u"PROC", ltIdent, kwPROCEDURE},     {u"DCL", ltIdent, kwDECLARE},
        {u"ALLOC", ltIdent, kwALLOCATE},     {u"DFT", ltIdent, kwDEFAULT},
        {u"ENV", ltIdent, kwENVIRONMENT},    {u"OTHER", ltIdent, kwOTHERWISE},
        {u"PACKAGE", ltIdent, 58},           {u"PAGE", ltIdent, 57},
        {u"WRITE", ltIdent, 91},             {u"ALL", ltIdent, 0},
        {u"DO", ltString, kwNone},           {u"X", ltIdent, kwNone},
        {u"PROCED", ltIdent, kwNone},        {u"", ltIdent, kwNone},
        {u"do", ltIdent, kwNone},            // ASCII lower case is not normalised
        {u"\uFF24\uFF2F", ltIdent, kwDO},    // full-width DO
        {u"\uFF44\uFF4F", ltIdent, kwDO},    // full-width do
        {u"\uFF30\uFF32\uFF2F\uFF23", ltIdent, kwPROCEDURE},
        {u"\uFF24o", ltIdent, kwDO},         // mixed: the whole name is upper-cased
        {u"D\uFF2F", ltIdent, kwDO},         // an ASCII first letter does not end the search
        {u"\uFF38", ltIdent, kwNone},
        // Around the letters that start a spelling, and a spelling's prefix of a name.
        {u"ZONE", ltIdent, kwNone},          {u"@DO", ltIdent, kwNone},
        {u"WRITES", ltIdent, kwNone},        {u"A", ltIdent, kwNone},
    };
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(String(c.text).ToConstChar());
        EXPECT_EQ(StatementKeyword(Token(c.kind, String(c.text))), c.code);
    }
}

TEST(PliParseKeywords, SortedTablesAreSearchedWithTheirIndex) {
    const char16_t* names[] = {u"PAGE", u"ALPHA", u"PACKAGE", u"B", u"AB"};
    constexpr int n = 5;
    // The extra slot holds n itself, so the result of a failed lookup can be used as a subscript
    // without a separate check.
    int index[n + 1];
    SortKeywordTable(names, index, n);
    const std::vector<std::u16string> sorted(names, names + n);
    EXPECT_EQ(sorted, (std::vector<std::u16string>{u"AB", u"ALPHA", u"B", u"PACKAGE", u"PAGE"}));
    // Each slot gives the position before the sort: B is now at 2 and stood at 3, so index[2] is
    // 3.
    EXPECT_EQ(std::vector<int>(index, index + n + 1), (std::vector<int>{4, 1, 3, 2, 0, 5}));

    const struct {
        const char16_t* name;
        int original;  // position before the sort; n when absent
    } lookups[] = {{u"PAGE", 0}, {u"AB", 4}, {u"B", 3}, {u"C", n}, {u"A", n}, {u"\uFF42", 3}};
    for (const auto& l : lookups) {
        SCOPED_TRACE(String(l.name).ToConstChar());
        EXPECT_EQ(index[LookupKeyword(String(l.name), names, n)], l.original);
    }
}

// Without sorting, the first of two equal names wins, and case must match: "one" gives 4, the
// count.
TEST(PliParseKeywords, FindKeywordSearchesUnsortedTables) {
    const char16_t* names[] = {u"ZERO", u"ONE", u"ONE", u"TWO"};
    EXPECT_EQ(FindKeyword(u"ONE", names, 4), 1);
    EXPECT_EQ(FindKeyword(u"TWO", names, 4), 3);
    EXPECT_EQ(FindKeyword(u"one", names, 4), 4);
}

namespace {

std::vector<std::pair<CpliStatement*, CSequence*>> declared;
void RecordDeclaration(CpliStatement* statement, CSequence* labels) { declared.emplace_back(statement, labels); }

}  // namespace

TEST(PliParseKeywords, AttachLabelMarksDeclaresAndSharesTheLabels) {
    const LabelDeclarer previous = SetLabelDeclarer(RecordDeclaration);
    declared.clear();

    // Null labels leave the statement unmarked and the callback uncalled.
    auto* plain = new CpliStatement();
    AttachLabelMarks(plain, nullptr);
    EXPECT_EQ(plain->GetLabelMarks(), nullptr);
    EXPECT_TRUE(declared.empty());

    auto* written = new CpliProsynthesis();
    auto* statement = new CpliStatement();
    statement->SetProsynthesis(new NodeRef(written));
    auto* labels = new CSequence(new CpliLabel());
    AttachLabelMarks(statement, labels);
    EXPECT_EQ(statement->GetLabelMarks(), labels);
    // The statement and its prosynthesis hold the same sequence, not copies, so a change through
    // one shows in the other.
    EXPECT_EQ(written->GetLabels(), labels);
    ASSERT_EQ(declared.size(), 1u);
    EXPECT_EQ(declared[0].first, statement);
    EXPECT_EQ(declared[0].second, labels);

    SetLabelDeclarer(previous);
}
