/*
 * Parses short PL/I sources and checks the blocks, entries, labels and messages that result, from
 * one labelled procedure to nested packages and broken headers. The helpers turn parts of the tree
 * into text, so a body can be compared with a string of class names. A test calls Parse first and
 * then reads the tree and the messages through the fixture; a further Parse starts over with both,
 * so nodes must be fetched again. Columns are expected one beyond the one-based place in the
 * literal: in "P: PROC(A;" the semicolon is the tenth character and is reported at 1:11.
 */
#include "ParseTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Gives null for a null node as well as for one of another class, so lookups can be chained. The
// test is IsKindOf, so a derived class passes too: a procedure is fetched below as a CpliBlock.
template <class T>
T* As(CNode* node) {
    return node && node->IsKindOf(T::ClassMark()) ? static_cast<T*>(node) : nullptr;
}

// Joins the class names with one blank between them and none at the ends, the form the expected
// strings use.
std::string ClassesOf(const CSequence* statements) {
    std::string out;
    for (CSeqIterator it(statements); it; ++it) out += std::string(out.empty() ? "" : " ") + (*it)->Name();
    return out;
}

// Items must be CpliIdentifier nodes, because the cast result is used without a check. A header
// without a parameter list passes null here, so this relies on CSeqIterator making no rounds over
// a null sequence, which gives "".
std::string NamesOf(const CSequence* identifiers) {
    std::string out;
    for (CSeqIterator it(identifiers); it; ++it)
        out += std::string(out.empty() ? "" : " ") + As<CpliIdentifier>(*it)->Repr.ToConstChar();
    return out;
}

// "line:col" of a node's start, one-based like the messages.
std::string StartOf(const CpliNode* node) {
    return std::to_string(node->NodeStart().Line() + 1) + ":" + std::to_string(node->NodeStart().Column() + 1);
}

// A null sequence and a null slot both give null, which As passes on, so a missing statement shows
// up at the caller's own check.
CNode* At(const CSequence* statements, int index) {
    NodeRef* slot = statements ? statements->At(index) : nullptr;
    return slot ? slot->Get() : nullptr;
}

// The entry constant a statement's first label declares.
CpliDeclare* EntryNameOf(const CpliStatement* statement) {
    // Only the first label counts: for "E: F: ENTRY" this is the declaration of E. The statement
    // itself must not be null.
    auto* label = As<CpliLabel>(At(statement->GetLabelMarks(), 0));
    return label ? label->GetDeclare() : nullptr;
}

// Compares node addresses, not names. A null node gives false, so a label without a declaration
// cannot pass as listed.
bool Lists(const NodeRefPList* references, const CNode* node) {
    for (NodeRefPEntry* e = references->First(); e; e = e->Next())
        if (node && e->GetItem()->Get() == node) return true;
    return false;
}

class Procedures : public ParseTest {
protected:
    CpliProgramBlock* ProgramBlock() const { return program_->GetProgramBlock(); }
    CSequence* ProgramBody() const { return ProgramBlock()->GetBody(); }

    // Compares the whole message, number and position, and ignores whatever else was reported. It
    // suits cases where one fault may bring further messages.
    bool Raised(const std::string& message) const {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    // The messages beyond the implicit declarations of undeclared names.
    std::vector<std::string> Diagnostics() const {
        std::vector<std::string> out;
        // rfind from position 0 is a prefix test. Sources here assign to an undeclared X, which
        // raises 5822; without this filter those tests could not expect an empty list.
        for (const std::string& m : messages)
            if (m.rfind("5822 ", 0) != 0) out.push_back(m);
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST_F(Procedures, BuildsALabelledProcedureAroundItsMainEntry) {
    Parse("P: PROC;\n  X = 1;\nEND P;\n");
    EXPECT_EQ(Diagnostics(), Strings{});
    auto* procedure = As<CpliProcedure>(At(ProgramBody(), 0));
    ASSERT_NE(procedure, nullptr);
    EXPECT_EQ(ClassesOf(procedure->GetBody()), "pliEntry pliAssignment pliEnd");
    EXPECT_EQ(StartOf(procedure), "1:2");
    // Line numbers of coordinates are zero-based, so 2 is the third line.
    EXPECT_EQ(procedure->NodeEnd().Line(), 2u);  // closed by END P
    EXPECT_TRUE(procedure->Key.Present());
    EXPECT_TRUE(procedure->Semicolon.Present());
    EXPECT_EQ(procedure->SourceLinesNum, 3);
    EXPECT_EQ(procedure->GetParent(), ProgramBlock());

    auto* entry = As<CpliEntry>(At(procedure->GetBody(), 0));
    ASSERT_NE(entry, nullptr);
    // The PROCEDURE header also yields an entry as the body's first statement. It starts where the
    // procedure starts but has no ENTRY keyword of its own.
    EXPECT_FALSE(entry->Key.Present());
    EXPECT_EQ(entry->GetParameters(), nullptr);
    EXPECT_EQ(entry->GetProcedure(), procedure);
    EXPECT_EQ(StartOf(entry), "1:2");

    // The label names the entry: an external entry constant of the enclosing block.
    CpliDeclare* name = EntryNameOf(entry);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->IsKindOf(CpliControlDeclare::ClassMark()));
    EXPECT_TRUE(name->external);
    EXPECT_EQ(procedure->GetSubEntries()->Count(), 1);
    EXPECT_EQ(ProgramBlock()->GetSubDeclarations()->Count(), 1);
}

// Each END stays in the body of the block it closes, so the outer body lists a single pliEnd
// although the source has three. Q is declared inside P and its name is therefore not external,
// unlike a name at program level.
TEST_F(Procedures, NestsInternalProceduresAndBeginBlocks) {
    Parse("P: PROC;\n"
          "  Q: PROC;\n"
          "  END Q;\n"
          "  B: BEGIN;\n"
          "    X = 1;\n"
          "  END B;\n"
          "END P;\n");
    EXPECT_EQ(Diagnostics(), Strings{});
    auto* outer = As<CpliProcedure>(At(ProgramBody(), 0));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(ClassesOf(outer->GetBody()), "pliEntry pliProcedure pliBlock pliEnd");
    EXPECT_EQ(outer->GetSubBlocks()->Count(), 2);

    auto* inner = As<CpliProcedure>(At(outer->GetBody(), 1));
    EXPECT_EQ(inner->GetParent(), outer);
    CpliDeclare* innerName = EntryNameOf(As<CpliEntry>(At(inner->GetBody(), 0)));
    ASSERT_NE(innerName, nullptr);
    EXPECT_FALSE(innerName->external);

    auto* block = As<CpliBlock>(At(outer->GetBody(), 2));
    EXPECT_EQ(block->GetParent(), outer);
    EXPECT_TRUE(block->Begin.Present());
    EXPECT_TRUE(block->Semicolon.Present());
    EXPECT_EQ(StartOf(block), "4:7");  // the keyword, not the label
    EXPECT_EQ(block->NodeEnd().Line(), 5u);
    EXPECT_EQ(ClassesOf(block->GetBody()), "pliAssignment pliEnd");
    // A BEGIN block's label is a label constant of the enclosing procedure.
    EXPECT_TRUE(Lists(outer->GetSubDeclarations(), EntryNameOf(block)));
    EXPECT_TRUE(Lists(outer->GetSubDeclarations(), innerName));
}

TEST_F(Procedures, ReadsParameterLists) {
    const struct {
        const char* header;
        const char* parameters;
    } cases[] = {
        {"P: PROC;", ""},
        {"P: PROC();", ""},
        {"P: PROC(A);", "A"},
        {"P: PROC(A, B) RECURSIVE;", "A B"},
    };
    // The headers are closed by a bare END, which names no label. A missing list and an empty one
    // give the same text, "".
    for (const auto& c : cases) {
        Parse(std::string(c.header) + "\nEND;\n");
        auto* procedure = As<CpliProcedure>(At(ProgramBody(), 0));
        ASSERT_NE(procedure, nullptr) << c.header;
        EXPECT_EQ(NamesOf(As<CpliEntry>(At(procedure->GetBody(), 0))->GetParameters()), c.parameters) << c.header;
        EXPECT_EQ(Diagnostics(), Strings{}) << c.header;
    }
}

// RETURNS is covered just by the absence of messages; RECURSIVE and MAIN are checked as flags.
TEST_F(Procedures, StoresProcedureOptions) {
    Parse("P: PROC(A) RETURNS(FIXED BIN) RECURSIVE OPTIONS(MAIN);\nEND;\n");
    EXPECT_EQ(Diagnostics(), Strings{});
    auto* procedure = As<CpliProcedure>(At(ProgramBody(), 0));
    ASSERT_NE(procedure, nullptr);
    EXPECT_TRUE(procedure->Recursive);
    EXPECT_TRUE(procedure->Main);
}

TEST_F(Procedures, ReadsSecondaryEntries) {
    Parse("P: PROC;\n"
          "  E: F: ENTRY(Z) RETURNS(FIXED);\n"
          "END P;\n");
    EXPECT_EQ(Diagnostics(), Strings{});
    auto* procedure = As<CpliProcedure>(At(ProgramBody(), 0));
    ASSERT_NE(procedure, nullptr);
    auto* entry = As<CpliEntry>(At(procedure->GetBody(), 1));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->Key.Present());
    EXPECT_TRUE(entry->Semicolon.Present());
    EXPECT_EQ(StartOf(entry), "2:4");
    EXPECT_EQ(NamesOf(entry->GetParameters()), "Z");
    EXPECT_EQ(entry->GetProcedure(), procedure);
    EXPECT_EQ(entry->GetLabelMarks()->Count(), 2);
    // Entries are counted per label, not per statement: one for P and two for "E: F: ENTRY" make
    // 3.
    EXPECT_EQ(procedure->GetSubEntries()->Count(), 3);  // P, E and F
}

// A PROCEDURE statement without a label is reported straight away, even from
// a reading the dispatcher may drop; the procedure is still read.
TEST_F(Procedures, ReadsAnUnnamedProcedure) {
    Parse("PROC;\n  X = 1;\nEND;\n");
    EXPECT_EQ(Diagnostics(), Strings{"5569 1:2"});
    auto* procedure = As<CpliProcedure>(At(ProgramBody(), 0));
    ASSERT_NE(procedure, nullptr);
    EXPECT_EQ(ClassesOf(procedure->GetBody()), "pliEntry pliAssignment pliEnd");
    EXPECT_EQ(StartOf(procedure), "1:2");
}

// Failed headers drop the statement: no block of theirs stays listed in the
// enclosing block; except a PROCEDURE header, whose block is kept (its body
// and END belong to it).
TEST_F(Procedures, RejectsBrokenHeaders) {
    const struct {
        const char* source;
        const char* message;
        int subBlocks;  // of the program block
    } cases[] = {
        {"P: PROC(A;\nEND;\n", "5718 1:11", 1},
        {"P: PROC(A B);\nEND;\n", "5718 1:12", 1},
        {"P: PROC X;\nEND;\n", "5710 1:10", 1},
        {"P: PROC;\n E: ENTRY(A;\nEND P;\n", "5718 2:13", 1},
        {"P: PROC;\n E: ENTRY X;\nEND P;\n", "5730 2:12", 1},
        {"P: PROC;\n B: BEGIN X;\nEND P;\n", "5707 2:12", 1},
        {"K: PACKAGE X;\nEND;\n", "5872 1:13", 0},
    };
    for (const auto& c : cases) {
        Parse(c.source);
        // Looks for the one message instead of comparing the whole list, so messages that follow
        // from the same fault do not fail the case.
        EXPECT_TRUE(Raised(c.message)) << c.source << " gave " << testing::PrintToString(messages);
        NodeRefPList* subBlocks = ProgramBlock()->GetSubBlocks();
        // Must stop the test on a mismatch, because the next step reads the first list item.
        ASSERT_EQ(subBlocks->Count(), c.subBlocks) << c.source;
        if (c.subBlocks) {
            // For the cases with a broken ENTRY or BEGIN inside P, this shows that the dropped
            // statement left no block behind in P.
            EXPECT_EQ(As<CpliBlock>(subBlocks->First()->GetItem()->Get())->GetSubBlocks()->Count(), 0) << c.source;
        }
    }
}

TEST_F(Procedures, ReadsPackagesAtProgramLevel) {
    Parse("K: PACKAGE EXPORTS(*);\n"
          "  P: PROC;\n"
          "  END P;\n"
          "END K;\n");
    EXPECT_EQ(Diagnostics(), Strings{});
    ASSERT_EQ(ClassesOf(ProgramBody()), "pliPackage");
    auto* package = As<CpliPackage>(At(ProgramBody(), 0));
    EXPECT_EQ(StartOf(package), "1:2");
    EXPECT_EQ(package->NodeEnd().Line(), 3u);
    EXPECT_EQ(ClassesOf(package->GetBody()), "pliProcedure pliEnd");
    EXPECT_FALSE(package->Key.Present());
    // Its ";" is marked: the statement a writer copies as written ends there.
    ASSERT_TRUE(package->Semicolon.Present());
    EXPECT_EQ(package->Semicolon.Start().Line(), 0);
    EXPECT_NE(package->GetExports(), nullptr);
    EXPECT_EQ(As<CpliProcedure>(At(package->GetBody(), 0))->GetParent(), package);
}

// A nested package is reported but read; when an END aimed at an enclosing
// block ends it too, what it may not hold is reported, but not the END the
// closing generated for it.
TEST_F(Procedures, ChecksPackagesInsideBlocks) {
    Parse("P: PROC;\n"
          "  K: PACKAGE;\n"
          "    X = 1;\n"
          "    Q: PROC; END Q;\n"
          "END P;\n");
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    // 5869 points at X = 1; the procedure Q inside the package raises nothing.
    EXPECT_EQ(Diagnostics(), (Strings{"5874 2:7", "5869 3:6"}));
    auto* procedure = As<CpliProcedure>(At(ProgramBody(), 0));
    ASSERT_NE(procedure, nullptr);
    auto* package = As<CpliPackage>(At(procedure->GetBody(), 1));
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(ClassesOf(package->GetBody()), "pliAssignment pliProcedure pliEnd");

    // Here K has its own END, and the same X = 1 is expected to raise no 5869; only the nesting
    // itself is reported.
    Parse("P: PROC;\n"
          "  K: PACKAGE;\n"
          "    X = 1;\n"
          "  END K;\n"
          "END P;\n");
    EXPECT_EQ(Diagnostics(), Strings{"5874 2:7"});
}

}  // namespace
