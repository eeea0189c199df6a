#include "StreamIOTestSupport.h"

#include "PliParse/StreamIO.h"
#include "VAZ/Generation/Invalidator.h"

namespace {

using io_test::Repr;

class StreamIO : public io_test::StreamStatementTest {};

// Options in any order, each once, one mode, STRING instead of the file
// options; a bare "(" is LIST, or a further EDIT pair right after one.
TEST_F(StreamIO, OptionMessages) {
    const io_test::MessageCase cases[] = {
        {"PUT FILE(F) PAGE LINE(3) SKIP(2) LIST(A);", ""},
        {"GET SKIP FILE(F) COPY(C) EDIT (A)(A(5));", ""},
        {"PUT FILE(F) STRING(S) LIST(A);", "5711 STRING"},
        {"PUT STRING(S) FILE(F) LIST(A);", "5711 FILE"},
        {"GET STRING(S) COPY LIST(A);", "5711 COPY"},
        {"PUT LIST(A) DATA(B);", "5711 DATA"},
        {"PUT ALL FLOW;", "5711 FLOW"},
        {"PUT SNAP LIST(A);", "5711 LIST"},
        {"PUT DATA(B) EDIT (A)(A(5));", "5711 EDIT"},
        {"PUT SKIP(2) SKIP;", "5685 SKIP#2"},
        {"PUT (A) (B);", "5685 (#2"},
        // After PAGE a "(" no longer continues EDIT: it is a LIST, which is
        // never given since it conflicts.
        {"PUT EDIT (A)(A(5)) PAGE (B)(F(3));", "5711 (#4, 5711 (#5"},
        {"PUT EDIT (A)(A(5)) EDIT (B)(F(3));", ""},
        {"GET LIST(A) PAGE;", "5780 PAGE"},
        {"GET LIST(A) LINE(2);", "5780 LINE"},
        {"PUT LIST(A) COPY;", "5780 COPY"},
        {"PUT LIST(A) X;", "5780 X"},
        {"PUT EDIT (A) A(5);", "5804 A#2"},
        {"PUT EDIT (A)(A(5);", "5805 ;"},
        {"PUT FILE;", "5738 ;"},
        {"PUT SKIP(2 LIST(A);", "5739 LIST"},
        {"PUT EDIT A;", "5738 A"},
        // A format list whose first item fails: that item's message alone,
        // not also the statement read as an assignment ("=" expected).
        {"PUT EDIT (A)(Q(3));", "5798 Q"},
        {"GET EDIT (A)(F;", "5800 ;"},
        {"PUT EDIT (A)(A(5)) (B)(Y(2));", "5798 Y"},
    };
    RunMessageCases(cases);
}

// The first mode given decides, with its list or operand and its word.
TEST_F(StreamIO, TransmissionModes) {
    struct Case {
        const char* statement;
        int type;
        const char* key;  // the member holding the mode's word, null when none is marked
        const char* operand;      // AllOrFlow
        const char* data;         // DataList items
    };
    const Case cases[] = {
        {"PUT LIST(A, B);", CpliPutGet::stLIST, "KeyList", "null", "A B"},
        {"PUT (A, B);", CpliPutGet::stLIST, nullptr, "null", "A B"},
        {"PUT DATA;", CpliPutGet::stDATA, "KeyData", "null", "none"},
        {"PUT DATA(C);", CpliPutGet::stDATA, "KeyData", "null", "C"},
        {"PUT EDIT (C)(A);", CpliPutGet::stEDIT, "KeyEdit", "null", "C"},
        {"PUT ALL(C);", CpliPutGet::stALL, "KeyAllOrFlow", "C", "none"},
        {"PUT FLOW;", CpliPutGet::stFLOW, "KeyAllOrFlow", "null", "none"},
        {"PUT SNAP;", CpliPutGet::stSNAP, "KeySnap", "null", "none"},
        {"PUT SKIP;", CpliPutGet::stNONE, nullptr, "null", "none"},
        {"PUT LIST(A) DATA(B);", CpliPutGet::stLIST, "KeyList", "null", "A"},
        {"PUT FLOW ALL(C);", CpliPutGet::stFLOW, "KeyAllOrFlow", "null", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        auto* put = Single<CpliPut>(c.statement);
        ASSERT_NE(put, nullptr);
        EXPECT_EQ(put->type, c.type);
        EXPECT_EQ(Repr(put->GetAllOrFlow()), c.operand);
        EXPECT_EQ(Items(put->GetDataList()), c.data);
        const std::pair<const char*, const KeyLex*> words[] = {
            {"KeyList", &put->KeyList},           {"KeyData", &put->GetKeyData()}, {"KeyEdit", &put->KeyEdit},
            {"KeyAllOrFlow", &put->GetKeyAllOrFlow()}, {"KeySnap", &put->GetKeySnap()}};
        for (const auto& [name, key] : words) EXPECT_EQ(key->Present(), c.key && std::string(c.key) == name) << name;
    }
}

TEST_F(StreamIO, PutOptionsAndMarks) {
    const std::string statement = "PUT FILE(F) PAGE LINE(3) SKIP(2) LIST(A);";
    auto* put = Single<CpliPut>(statement);
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(Repr(put->GetFile()), "F");
    ExpectMarkAt(put->KeyFile, statement, "FILE");
    EXPECT_TRUE(put->page);
    ExpectMarkAt(put->GetKeyPage(), statement, "PAGE");
    EXPECT_NE(put->GetLine(), nullptr);
    ExpectMarkAt(put->GetKeyLine(), statement, "LINE");
    EXPECT_TRUE(put->skip);
    EXPECT_NE(put->GetSkip(), nullptr);
    ExpectMarkAt(put->KeySkip, statement, "SKIP");
    ExpectMarkAt(put->Key, statement, "PUT");
    ExpectMarkAt(put->Semicolon, statement, ";");
    EXPECT_EQ(put->NodeEnd().Column(), ColumnOf(statement, ";"));
    EXPECT_EQ(ContextualAttributes("F"), "EXTERNAL FILE");

    auto* bare = Single<CpliPut>("PUT SKIP;");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->skip);
    EXPECT_EQ(bare->GetSkip(), nullptr);
    EXPECT_FALSE(bare->page);

    auto* string = Single<CpliPut>("PUT STRING(S) LIST(A);");
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(Repr(string->GetStringClause()), "S");
    EXPECT_EQ(string->GetFile(), nullptr);
    EXPECT_FALSE(string->KeyFile.Present());
}

// Without FILE and STRING the statement names its standard file at an
// empty position in front of the ";", declared from that use.
TEST_F(StreamIO, StandardFiles) {
    struct Case {
        const char* statement;
        const char* file;
        const char* attributes;
    };
    const Case cases[] = {
        {"PUT LIST(A);", "SYSPRINT", "EXTERNAL FILE OUTPUT STREAM"},
        {"GET LIST(A);", "SYSIN", "EXTERNAL FILE INPUT STREAM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        auto* statement = Single<CpliPutGet>(c.statement);
        ASSERT_NE(statement, nullptr);
        const CpliExpr* file = statement->GetFile();
        EXPECT_EQ(Repr(file), c.file);
        const unsigned semicolon = ColumnOf(c.statement, ";");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->NodeStart().Column(), semicolon);
        EXPECT_EQ(file->NodeEnd().Column(), semicolon - 1);
        EXPECT_TRUE(statement->KeyFile.Present());
        EXPECT_TRUE(statement->KeyFile.Changed());
        EXPECT_EQ(statement->KeyFile.Start().Column(), semicolon);
        EXPECT_EQ(ContextualAttributes(c.file), c.attributes);
    }
}

TEST_F(StreamIO, GetCopiesToItsFileOrSysprint) {
    const std::string statement = "GET LIST(A) COPY;";
    auto* get = Single<CpliGet>(statement);
    ASSERT_NE(get, nullptr);
    EXPECT_TRUE(get->copy);
    ExpectMarkAt(get->KeyCopy, statement, "COPY");
    const CpliExpr* copy = get->GetCopyClause();
    EXPECT_EQ(Repr(copy), "SYSPRINT");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->NodeStart().Column(), ColumnOf(statement, "COPY"));
    EXPECT_EQ(Repr(get->GetFile()), "SYSIN");

    get = Single<CpliGet>("GET FILE(F) COPY(C) LIST(A);");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(Repr(get->GetCopyClause()), "C");
    EXPECT_EQ(Repr(get->GetFile()), "F");
    EXPECT_EQ(ContextualAttributes("C"), "EXTERNAL FILE");
}

// Counts the keyword marks that stand for source text but no token.
class CutMarks final : public Iter {
public:
    void Visit(KeyLex& key) override {
        if (key.Present() && key.Id() == -1) ++count;
    }
    int count = 0;
};

// Several EDIT pairs: a group of one statement per pair, in source order,
// each spanning its own pair; the last ends at the ";". The statements stand
// on the source's words: none of their keywords is cut from its token (a
// rules run took the copies' cut keywords for its own changes).
TEST_F(StreamIO, EditPairsBecomeAGroup) {
    struct Case {
        const char* statement;
        int mark;
        const char* file;  // every statement of the group has its own copy
    };
    const Case cases[] = {
        {"PUT FILE(F) SKIP(2) EDIT (A)(A(5)) (B)(F(3)) (D)(X(1));", CpliPut::ClassMark(), "F"},
        {"GET EDIT (A)(A(5)) (B)(F(3)) (D)(X(1));", CpliGet::ClassMark(), "SYSIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::string statement = c.statement;
        auto* group = Single<CpliDo>(statement);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->NodeStart().Column(), ColumnOf(statement, statement.substr(0, 3)));
        EXPECT_EQ(group->NodeEnd().Column(), ColumnOf(statement, ";"));
        CSequence* body = group->GetBody();
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->Count(), 4);
        struct Pair {
            const char* data;
            CpliFormatItem::Format format;
            const char* last;  // the pair's last token: a parameter's ")" follows it
            unsigned afterLast;
        };
        const Pair pairs[] = {
            {"A", CpliFormatItem::fA, "5", 1},
            {"B", CpliFormatItem::fF, "3", 1},
            {"D", CpliFormatItem::fX, ";", 0},
        };
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            CNode* node = body->At(i)->Get();
            ASSERT_TRUE(node->IsKindOf(c.mark));
            auto* pair = static_cast<CpliPutGet*>(node);
            EXPECT_EQ(pair->type, CpliPutGet::stEDIT);
            EXPECT_EQ(Items(pair->GetDataList()), pairs[i].data);
            ASSERT_NE(pair->GetFormatList(), nullptr);
            ASSERT_EQ(pair->GetFormatList()->Count(), 1);
            EXPECT_EQ(static_cast<CpliFormatItem*>(pair->GetFormatList()->First()->Get())->format, pairs[i].format);
            EXPECT_EQ(pair->NodeStart().Column(), ColumnOf(statement, pairs[i].data));
            EXPECT_EQ(pair->NodeEnd().Column(), ColumnOf(statement, pairs[i].last) + pairs[i].afterLast);
            EXPECT_EQ(Repr(pair->GetFile()), c.file);
            EXPECT_TRUE(pair->KeyFile.Present());
            CutMarks cut;
            IterateKey(pair, cut);
            EXPECT_EQ(cut.count, 0);
        }
        EXPECT_TRUE(body->At(3)->Get()->IsKindOf(CpliEnd::ClassMark()));
    }
}

// SKIP, PAGE and LINE act once, before the first item: only the group's
// first statement holds them (each holding them printed a line per pair).
TEST_F(StreamIO, OnlyTheFirstStatementOfAGroupPositions) {
    struct Case {
        const char* statement;
        bool skip, skipCount, page, line;
    };
    const Case cases[] = {
        {"PUT SKIP EDIT (A)(A) (B)(A) (C)(A);", true, false, false, false},
        {"PUT EDIT (A)(A) (B)(A) SKIP(2) PAGE;", true, true, true, false},
        {"PUT LINE(3) EDIT (A)(A) (B)(A);", false, false, false, true},
        {"GET SKIP EDIT (A)(A) (B)(A);", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        auto* group = Single<CpliDo>(c.statement);
        ASSERT_NE(group, nullptr);
        int index = 0;
        for (NodeRef* entry = group->GetBody()->First(); entry; entry = entry->Next()) {
            auto* statement = NodeIf<CpliPutGet>(entry->Get());
            if (!statement) continue;
            SCOPED_TRACE(index);
            const bool first = index++ == 0;
            EXPECT_EQ(statement->skip, first && c.skip);
            EXPECT_EQ(statement->GetSkip() != nullptr, first && c.skipCount);
            if (auto* put = NodeIf<CpliPut>(statement)) {
                EXPECT_EQ(put->page, first && c.page);
                EXPECT_EQ(put->GetLine() != nullptr, first && c.line);
            }
            // Where the items go stays on each statement.
            EXPECT_TRUE(statement->KeyFile.Present());
        }
        EXPECT_GE(index, 2);
    }
}

TEST_F(StreamIO, FailedStatementsBuildNoNode) {
    for (const char* statement : {"GET LIST(A) PAGE;", "PUT LIST(A) COPY;", "PUT EDIT (A) A(5);", "PUT FILE;"}) {
        SCOPED_TRACE(statement);
        ParseStatement(statement);
        for (CNode* node : Flattened()) EXPECT_FALSE(node->IsKindOf(CpliIOStatement::ClassMark())) << node->Name();
    }
}

}  // namespace
