/*
 * Parses OPEN and CLOSE statements and checks the messages raised and the nodes built. A table
 * covers the option messages; the other tests follow a parse from its source text to the statement
 * nodes, comparing marks and columns with positions looked up in that same text. A single group
 * yields a lone statement, while groups separated by commas yield one statement each, tied
 * together by a shared record. A fault in a later group must leave no I/O statement behind.
 */
#include "IOStatementTestSupport.h"

namespace {

using io_test::IOStatementTest;
using io_test::Repr;

class OpenClose : public IOStatementTest {
protected:
    // The written statements when the parse gave exactly `count` of them.
    std::vector<CNode*> Expect(std::size_t count) {
        std::vector<CNode*> nodes = Written();
        EXPECT_EQ(nodes.size(), count) << Syntax();
        // A wrong count gives back an empty list, so a caller that checks the size or emptiness
        // can then index the nodes without running past the end.
        if (nodes.size() != count) nodes.clear();
        return nodes;
    }
};

TEST_F(OpenClose, OptionMessages) {
    // Each row pairs a statement with its messages, as number and token; "#2" picks the token's
    // second occurrence. Without a comma, the second FILE in "CLOSE FILE(A) FILE(B);" repeats an
    // option of the same group, hence "5774 FILE#2"; with a comma, "CLOSE FILE(F), FILE(*);" has
    // two groups and no message.
    const io_test::MessageCase cases[] = {
        {"OPEN FILE(F);", ""},
        {"OPEN INPUT;", "5773 OPEN"},
        // The file attributes are not checked against each other here.
        {"OPEN FILE(F) INPUT OUTPUT STREAM RECORD;", ""},
        {"OPEN FILE(F) INPUT INPUT;", "5685 INPUT#2"},
        {"OPEN FILE(F) = 1;", "5772 ="},
        {"OPEN FILE(F), INPUT;", "5773 OPEN"},
        {"CLOSE FILE(F), FILE(*);", ""},
        {"CLOSE FILE(A) FILE(B);", "5774 FILE#2"},
        {"CLOSE FILE(F) ENV(LEAVE);", "5776 LEAVE"},
        {"CLOSE FILE(F) ENVIRONMENT(REREAD);", "5776 REREAD"},
        {"CLOSE FILE(F) ENV(XYZ);", "5775 XYZ"},
        {"CLOSE ENV(LEAVE);", "5776 LEAVE, 5777 CLOSE"},
        {"CLOSE FILE(F) ENV LEAVE;", "5738 LEAVE"},
        {"CLOSE FILE(F) ENV(LEAVE X);", "5776 LEAVE, 5739 X"},
        {"CLOSE FILE(F) X;", "5778 X"},
        {"CLOSE FILE();", "5666 )"},
    };
    RunMessageCases(cases);
}

TEST_F(OpenClose, OneGroupIsOneStatement) {
    const std::string statement = "OPEN FILE(F) STREAM OUTPUT PRINT LINESIZE(132) PAGESIZE(60) TITLE('X');";
    ParseStatement(statement);
    const std::vector<CNode*> nodes = Expect(1);
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_TRUE(nodes[0]->IsKindOf(CpliOpen::ClassMark()));
    auto* open = static_cast<CpliOpen*>(nodes[0]);

    // The shared record belongs to statements with several groups, so a lone group must have none.
    EXPECT_EQ(open->GetProsynthesis(), nullptr);
    ExpectMarkAt(open->KeyOpen, statement, "OPEN");
    ExpectMarkAt(open->KeyFile, statement, "FILE");
    ExpectMarkAt(open->GetKeyLineSize(), statement, "LINESIZE");
    ExpectMarkAt(open->GetKeyPageSize(), statement, "PAGESIZE");
    ExpectMarkAt(open->KeyTitle, statement, "TITLE");
    EXPECT_EQ(Repr(open->GetFile()), "F");
    EXPECT_NE(open->GetLineSize(), nullptr);
    EXPECT_NE(open->GetPageSize(), nullptr);
    EXPECT_NE(open->GetTitle(), nullptr);
    // The file attributes go to the description, not to the statement.
    CpliFileDescr* description = open->GetFileDescr();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->usage, CpliFileDescr::uSTREAM);
    EXPECT_EQ(description->function, CpliFileDescr::fOUTPUT);
    EXPECT_TRUE(description->print);
    EXPECT_EQ(ContextualAttributes("F"), "EXTERNAL FILE");
}

// Every group is a statement from the keyword to its own last token; the
// statements share one record of the statement as written, which holds the
// labels with the first statement.
TEST_F(OpenClose, SeveralGroupsShareOneRecord) {
    // A last token may carry "#n" for its nth occurrence. In the CLOSE row the ")" after A ends
    // the first group, the one after B is the second, and ")#3" closes ENV(LEAVE).
    struct Case {
        const char* statement;
        int type;
        const char* lastTokens[2];
    } cases[] = {
        {"OPEN FILE(A) INPUT, FILE(B) OUTPUT;", CpliMultiStatProsynthesis::tOpen, {"INPUT", "OUTPUT"}},
        {"CLOSE FILE(A), FILE(B) ENV(LEAVE);", CpliMultiStatProsynthesis::tClose, {")", ")#3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // The label gives the record something to hold. It also shifts the columns, so positions
        // are looked up in this labelled text and not in c.statement.
        const std::string statement = std::string("L: ") + c.statement;
        ParseStatement(statement);
        const std::vector<CNode*> nodes = Expect(2);
        if (nodes.empty()) continue;
        auto* first = dynamic_cast<CpliIOStatement*>(nodes[0]);
        auto* second = dynamic_cast<CpliIOStatement*>(nodes[1]);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(Repr(first->GetFile()), "A");
        EXPECT_EQ(Repr(second->GetFile()), "B");

        auto* record = dynamic_cast<CpliMultiStatProsynthesis*>(first->GetProsynthesis());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(second->GetProsynthesis(), record);
        EXPECT_EQ(record->Type, c.type);
        ExpectMarkAt(record->Key, statement, c.statement[0] == 'O' ? "OPEN" : "CLOSE");
        // The record reaches to the semicolon, unlike the statements, which stop at their own last
        // tokens.
        EXPECT_EQ(record->NodeEnd().Column(), ColumnOf(statement, ";"));

        std::vector<CNode*> listed;
        for (NodeRefPEntry* e = record->GetStatements()->First(); e; e = e->Next()) listed.push_back(e->GetItem()->Get());
        // Compares pointers in order: the record must list the very nodes found in the program,
        // not copies.
        EXPECT_EQ(listed, nodes);

        ASSERT_NE(first->GetLabelMarks(), nullptr);
        EXPECT_EQ(record->GetLabels(), first->GetLabelMarks());
        EXPECT_EQ(second->GetLabelMarks(), nullptr);

        const unsigned keyword = ColumnOf(statement, c.statement[0] == 'O' ? "OPEN" : "CLOSE");
        for (int i = 0; i < 2; ++i) {
            auto* node = static_cast<CpliIOStatement*>(nodes[i]);
            std::string last = c.lastTokens[i];
            int occurrence = 1;
            // A "#" in first place is not taken as a suffix, so a token starting with it would
            // stay whole.
            if (const std::size_t hash = last.find('#'); hash != std::string::npos && hash > 0) {
                occurrence = std::stoi(last.substr(hash + 1));
                last.resize(hash);
            }
            EXPECT_EQ(node->NodeStart().Column(), keyword) << i;
            // The end is the column of the token's last character: INPUT has five characters, so
            // it ends four columns after its first.
            const unsigned lastColumn = ColumnOf(statement, last, occurrence) + unsigned(last.size()) - 1;
            EXPECT_EQ(node->NodeEnd().Column(), lastColumn) << i;
        }
    }
}

TEST_F(OpenClose, CloseKeepsTheLastFile) {
    const std::string statement = "CLOSE FILE(A) FILE(*);";
    ParseStatement(statement);
    const std::vector<CNode*> nodes = Flattened();
    ASSERT_EQ(nodes.size(), 1u);
    auto* close = dynamic_cast<CpliClose*>(nodes[0]);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->GetFile() && close->GetFile()->IsKindOf(CpliAsterisk::ClassMark()));
    // The second FILE replaces the first in both the value and the key mark, so neither may still
    // refer to FILE(A).
    ExpectMarkAt(close->KeyFile, statement, "FILE", 2);
    EXPECT_FALSE(close->KeyClose.Present());
}

// FILE(A) is well formed in both statements and the fault comes in the second group, so this fails
// if groups are appended as they are read.
TEST_F(OpenClose, FailedStatementAppendsNothing) {
    for (const char* statement : {"OPEN FILE(A), FILE(B) = 1;", "CLOSE FILE(A), FILE(B) ENV LEAVE;"}) {
        SCOPED_TRACE(statement);
        ParseStatement(statement);
        for (CNode* node : Flattened())
            EXPECT_FALSE(node->IsKindOf(CpliIOStatement::ClassMark())) << node->Name();
    }
}

}  // namespace
