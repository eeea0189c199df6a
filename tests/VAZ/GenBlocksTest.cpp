// Generators of the program block, PROCEDURE, PACKAGE, the NOMAP item and the
// decision node.
#include "GenRecordSupport.h"

namespace {

using namespace gentest;

using GenBlocksTest = NodeTest;

// A procedure named `name` whose body is its main entry and END.
CpliProcedure* Procedure(const char16_t* name, CNode* constructor = nullptr) {
    // Builds the smallest complete procedure: the entry refers back to its procedure and comes
    // first in the body, which is what makes it the main entry. The caller takes over the result,
    // in a unique_ptr or by adding it to another body.
    auto* procedure = new CpliProcedure();
    auto* entry = new CpliEntry();
    entry->SetLabelMarks(Seq({Label(name, constructor)}));
    entry->SetProcedure(new NodeRef(procedure));
    procedure->GetBody()->AddNext(entry);
    procedure->GetBody()->AddNext(new CpliEnd());
    return procedure;
}

TEST_F(GenBlocksTest, ProcedureHeadingAndBody) {
    std::unique_ptr<CpliProcedure> p(Procedure(u"P"));
    EXPECT_EQ(Text(*p), "<3 <1 P : > PROCEDURE ; back END ; >");
    EXPECT_EQ(Header(*p), "   P : PROCEDURE");

    p->GetMainEntry()->SetParameters(Seq({Id(u"A"), OmittedItem(Id(u"B"))}));
    // The keys bring these words out; a key made with true shows as +REENTRANT, the others with =.
    p->SetKeyRecursive(At(1, 2));
    p->KeyMain = At(1, 3);
    p->SetKeyReentrant(At(1, 4, true));
    // The order word is written after the OPTIONS brackets, and the clear flag set next turns it
    // into REORDER.
    p->CpliBlock::SetKeyOrder(At(1, 5));
    p->Order = false;
    EXPECT_EQ(Text(*p),
              "<3 <1 P : > PROCEDURE ( <1 A > , <1 B > ) =RECURSIVE OPTIONS ( =MAIN +REENTRANT ) =REORDER ; "
              "back END ; >");
    EXPECT_EQ(Header(*p), "   P : PROCEDURE (  A ,  B ) RECURSIVE OPTIONS ( MAIN REENTRANT ) REORDER");
}

TEST_F(GenBlocksTest, ProcedureReturnsAndEntryOptions) {
    auto* c = new CpliEntryConstructor();
    c->SetKeyFetchable(At(1, 1));
    c->SetKeyReducible(At(1, 2));
    c->Reducible = true;
    std::unique_ptr<CpliProcedure> p(Procedure(u"F", c));
    // REDUCIBLE comes only with RETURNS.
    EXPECT_EQ(Text(*p), "<3 <1 F : > PROCEDURE OPTIONS ( =FETCHABLE ) ; back END ; >");
    EXPECT_EQ(Header(*p), "   F : PROCEDURE OPTIONS (  FETCHABLE )");
    c->SetReturns(new CpliControlDeclare(u"R"));
    c->KeyReturns = At(1, 3);
    // The search covers the close of OPTIONS, then REDUCIBLE before RETURNS; the return
    // description itself is left open.
    const std::string text = Text(*p);
    EXPECT_NE(text.find(") =REDUCIBLE =RETURNS ( "), std::string::npos) << text;
}

TEST_F(GenBlocksTest, ProcedureWithoutMainEntry) {
    CpliProcedure p;
    EXPECT_EQ(Text(p), "<3 PROCEDURE ; >");
    EXPECT_EQ(Header(p), " PROCEDURE");
    // A stored body that starts with another statement: no main entry.
    p.GetBody()->AddNext(new CpliStop());
    // STOP is written as an ordinary statement, and no label or END is made up around it.
    EXPECT_EQ(Text(p), "<3 PROCEDURE ; <2 STOP ; > >");
}

TEST_F(GenBlocksTest, PackageListsLeaveOmittedNamesOut) {
    CpliPackage package;
    package.SetExports(Seq({Id(u"A"), OmittedItem(Id(u"B")), Id(u"C")}));  // no keyword: still written
    package.SetReserves(Seq({}));
    package.KeyReentrant = At(1, 1);
    package.SetKeyOrder(At(1, 2));  // the block's, which the parser sets
    // The omitted B takes its comma with it, and the empty RESERVES list keeps its brackets.
    EXPECT_EQ(Text(package), "<3 PACKAGE EXPORTS ( <1 A > , <1 C > ) RESERVES ( ) OPTIONS ( =REENTRANT ) =ORDER ; >");
    EXPECT_EQ(Header(package), " PACKAGE EXPORTS (  A ,  C ) RESERVES ( ) OPTIONS ( REENTRANT ) ORDER");
}

TEST_F(GenBlocksTest, ProgramBlockWritesOnlyProceduresAndPackages) {
    CpliProgram program;
    auto* block = new CpliProgramBlock();
    block->GetBody()->AddNext(Procedure(u"A"));
    // The declaration between the two procedures must leave neither text nor a gap in the result.
    block->GetBody()->AddNext(new CpliDeclareStatement());
    block->GetBody()->AddNext(Procedure(u"B"));
    program.SetProgramBlock(block);
    const std::string once = Text(program);
    EXPECT_EQ(once, "<3 <1 A : > PROCEDURE ; back END ; > <3 <1 B : > PROCEDURE ; back END ; >");
    // A second pass must match the first, since writing a program block uses nothing up.
    EXPECT_EQ(Text(program), once);
    EXPECT_EQ(Header(program), "     A : PROCEDURE    B : PROCEDURE");

    CpliProgram empty;
    EXPECT_EQ(Text(empty), "");
    EXPECT_EQ(Header(empty), "");
}

TEST_F(GenBlocksTest, NomapItemAndDecision) {
    CpliNomap nomap;
    nomap.Index = 3;
    EXPECT_EQ(Text(nomap), "<1 ARG3 >");
    EXPECT_EQ(Header(nomap), " ARG3");
    // The number comes from Index; the key only adds the change mark, here +.
    nomap.Key = At(1, 1, true);
    EXPECT_EQ(Text(nomap), "<1 +ARG3 >");

    CpliDecision decision;
    // A decision node has no text of its own in either form.
    EXPECT_EQ(Text(decision), "");
    EXPECT_EQ(Header(decision), "");
}

}  // namespace
