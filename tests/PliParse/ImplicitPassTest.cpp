// The scoped name table and the end-of-parse declaration pass over small
// hand-built trees.
#include "../VAZ/ProgramTestSupport.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DefaultRules.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/ImplicitPass.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/NameTable.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/ErrorTable.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

int Tag(const NameHashTable::Entry* e) { return e ? static_cast<int>(reinterpret_cast<std::intptr_t>(e->value)) : 0; }
void* Value(int tag) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(tag)); }

TEST(PliParseNameHashTable, LevelsHideAndClose) {
    NameHashTable table;
    table.OpenLevel();
    table.Insert(String("X"), Value(1));
    table.Insert(String("X"), Value(2));  // same level: the older is found
    table.Insert(String("M"), Value(3));
    table.OpenLevel();
    table.Insert(String("X"), Value(4));  // hides the outer X
    table.InsertAtLevel(String("Y"), Value(5), 1);
    table.InsertAtZero(String("Z"), Value(6));
    table.OpenLevel();
    table.Insert(String("W"), Value(7));

    const struct {
        const char* name;
        bool anyLevel;
        int tag;
    } atThree[] = {{"W", false, 7}, {"X", false, 0}, {"X", true, 4}, {"Y", true, 5}, {"Z", true, 6}},
      atOne[] = {{"X", false, 1}, {"X", true, 1}, {"Y", false, 5}, {"W", true, 0}, {"M", false, 3}, {"Z", false, 0}},
      atZero[] = {{"Z", false, 6}, {"X", true, 0}, {"Y", true, 0}};
    for (const auto& c : atThree) EXPECT_EQ(Tag(table.Find(String(c.name), c.anyLevel)), c.tag) << c.name;
    table.CloseLevel();
    table.CloseLevel();
    EXPECT_EQ(table.Level(), 1);
    for (const auto& c : atOne) EXPECT_EQ(Tag(table.Find(String(c.name), c.anyLevel)), c.tag) << c.name;
    table.CloseLevel();
    for (const auto& c : atZero) EXPECT_EQ(Tag(table.Find(String(c.name), c.anyLevel)), c.tag) << c.name;
}

// Closed entries are reused and emptied chains keep their names: what a
// closed level held stays gone, names entered again are found, and a cleared
// table starts empty.
TEST(PliParseNameHashTable, ReopenedLevelsStartEmpty) {
    NameHashTable table;
    table.OpenLevel();
    table.Insert(String("OUTER"), Value(1));
    for (int round = 0; round < 3; ++round) {
        table.OpenLevel();
        EXPECT_EQ(Tag(table.Find(String("INNER"), true)), 0) << round;
        table.Insert(String("INNER"), Value(10 + round));
        table.Insert(String("OUTER"), Value(20 + round));
        EXPECT_EQ(Tag(table.Find(String("INNER"), false)), 10 + round);
        EXPECT_EQ(Tag(table.Find(String("OUTER"), true)), 20 + round);
        table.CloseLevel();
        EXPECT_EQ(Tag(table.Find(String("OUTER"), true)), 1) << round;
    }
    table.Clear();
    EXPECT_EQ(table.Level(), 0);
    EXPECT_EQ(Tag(table.Find(String("OUTER"), true)), 0);
    table.Insert(String("OUTER"), Value(5));
    EXPECT_EQ(Tag(table.Find(String("OUTER"), false)), 5);
}

// Enough names that the index grows several times: every name finds its own
// entry, names that share a prefix or differ in one unit find nothing, and a
// cleared table finds none of them, whether it kept their keys (a moderate
// count) or dropped them, and takes them again.
TEST(PliParseNameHashTable, ManyNamesFindTheirOwnEntries) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    auto name = [](int i) { return String("N" + std::to_string(i)); };
    for (const int count : {300, 6000}) {
        NameHashTable table;
        for (int round = 0; round < 2; ++round) {
            table.OpenLevel();
            for (int i = 1; i <= count; ++i) table.Insert(name(i), Value(i + round));
            for (int i = 1; i <= count; ++i) ASSERT_EQ(Tag(table.Find(name(i), false)), i + round) << count << ' ' << i;
            for (const std::string& absent : {std::string("N0"), "N" + std::to_string(count + 1), std::string("N"),
                                             std::string("M1"), std::string("N1 ")})
                EXPECT_EQ(table.Find(String(absent), true), nullptr) << count << ' ' << absent;
            // A node's text finds a name as a String does.
            const NodeText text(name(count / 2));
            EXPECT_EQ(Tag(table.Find(text, true)), count / 2 + round);
            table.Clear();
            for (int i = 1; i <= count; i += 7) ASSERT_EQ(table.Find(name(i), true), nullptr) << count << ' ' << i;
        }
    }
}

// program block > MAIN (outer procedure) > INNER, SECOND (nested procedures)
class PliParseImplicitPass : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ErrorTable->Reset();
        ResetContextualDeclares();
        ResetDefaultRules();
        ResetImplicitPass();
        Nest(main_, programBlock_);
        Nest(inner_, main_);
        Nest(second_, main_);
    }
    void TearDown() override {
        while (GetCurrentBlock()) LeaveBlock();
        ResetContextualDeclares();
        ResetImplicitPass();
        ErrorTable->Reset();
        ProgramTest::TearDown();
    }

    static CpliProcedure* Procedure() {
        auto* procedure = new CpliProcedure();
        procedure->SubDeclarations = new NodeRefPList();
        procedure->SubEntries = new NodeRefPList();
        return procedure;
    }
    static void Nest(CpliBlock* block, CpliBlock* parent) {
        block->SetParent(new NodeRef(parent));
        parent->GetBody()->AddNext(block);
    }
    static CpliIdentifier* Use(CpliBlock* block, const char* name, int line = 1) {
        auto* identifier = new CpliIdentifier(String(name));
        identifier->SetNodeStart(FileCoordinate(0, line, 4));
        identifier->SetNodeEnd(FileCoordinate(0, line, 6));
        identifier->Key = KeyLex(FileCoordinate(0, line, 4), FileCoordinate(0, line, 6), 40 + line);
        block->GetBody()->AddNext(identifier);
        return identifier;
    }
    static CpliDeclare* Declare(CpliBlock* block, const char* name) {
        auto* declaration = new CpliVarDeclare(String(name));
        block->SubDeclarations->AddToTail(new NodeRef(declaration));
        return declaration;
    }
    // An entry of `procedure` with the given parameters.
    static void Entry(CpliProcedure* procedure, std::initializer_list<const char*> parameters) {
        auto* entry = new CpliEntry();
        auto* list = new CSequence();
        for (const char* name : parameters) list->AddNext(new CpliIdentifier(String(name)));
        entry->SetParameters(list);
        auto* declaration = new CpliControlDeclare(String("E"));
        declaration->SetImplementation(new NodeRef(entry));
        procedure->SubEntries->AddToTail(new NodeRef(declaration));
    }
    static std::vector<std::string> ImplicitNames(CpliBlock* block) {
        std::vector<std::string> names;
        if (CSequence* declarations = block->GetImplicitDeclares())
            for (NodeRef* r = declarations->First(); r; r = r->Next())
                names.push_back(Text(static_cast<CpliDeclare*>(r->Get())->Repr));
        return names;
    }
    static CpliDeclare* ImplicitOf(CpliBlock* block, const char* name) {
        if (CSequence* declarations = block->GetImplicitDeclares())
            for (NodeRef* r = declarations->First(); r; r = r->Next()) {
                auto* declaration = static_cast<CpliDeclare*>(r->Get());
                if (declaration->Repr == String(name)) return declaration;
            }
        return nullptr;
    }
    static std::vector<std::string> Reported(int number) {
        std::vector<std::string> names;
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number == number) names.push_back(Text(m.args.empty() ? String() : m.args.back()));
        return names;
    }
    void RunPass() { ImplicitDeclarationPass(programBlock_); }

    CpliProgramBlock* programBlock_ = [] {
        auto* block = new CpliProgramBlock();
        block->SubDeclarations = new NodeRefPList();
        return block;
    }();
    CpliProcedure* main_ = Procedure();
    CpliProcedure* inner_ = Procedure();
    CpliProcedure* second_ = Procedure();
};

TEST_F(PliParseImplicitPass, UndeclaredNameIsDeclaredOnceInTheMainBlock) {
    Use(inner_, "X", 3);
    Use(second_, "X", 7);
    Use(main_, "X", 9);
    RunPass();
    EXPECT_EQ(ImplicitNames(main_), std::vector<std::string>{"X"});
    EXPECT_TRUE(ImplicitNames(inner_).empty());
    EXPECT_EQ(Reported(5822), std::vector<std::string>{"X"});
    // Raised at the first use: where a syntax message at that use lands.
    SyntaxErrorAt(FileCoordinate(0, 3, 4), 5790, String("X"));
    const std::vector<ReportedMessage>& messages = ErrorTable->Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.front().where, messages.back().where);

    CpliDeclare* declaration = ImplicitOf(main_, "X");
    ASSERT_NE(declaration, nullptr);
    EXPECT_TRUE(declaration->Implicit);
    EXPECT_TRUE(declaration->GetAttribute(kGeneratedAttribute));
    EXPECT_EQ(declaration->NodeStart(), FileCoordinate(0, 3, 4));
    EXPECT_EQ(declaration->NodeEnd(), FileCoordinate(0, 3, 6));
    EXPECT_EQ(declaration->Ident.Id(), 43);
}

TEST_F(PliParseImplicitPass, ScopingDecidesWhatIsDeclared) {
    // A structure member, also inside an array of structures, counts as declared.
    auto* member = new CpliVarDeclare(String("LEAF"));
    auto* structure = CpliStructureConstructor::Create();
    structure->SetFields(new CSequence(member));
    auto* array = CpliArrayConstructor::Create();
    array->SetItem(structure);
    Declare(main_, "TABLE")->SetTypeConstructor(array);

    Declare(main_, "OUTER");
    Declare(inner_, "LOCAL");
    Declare(second_, "OWN");
    const struct {
        CpliBlock* block;
        const char* name;
        bool implicit;
    } cases[] = {
        {inner_, "OUTER", false},  // the enclosing block's declaration is visible
        {second_, "OWN", false},
        {inner_, "LEAF", false},
        {inner_, "TABLE", false},
        {second_, "LOCAL", true},  // a sibling's declaration is not
        {main_, "NOWHERE", true},
    };
    for (const auto& c : cases) Use(c.block, c.name);
    RunPass();
    for (const auto& c : cases)
        EXPECT_EQ(ImplicitOf(main_, c.name) != nullptr, c.implicit) << c.name;
}

TEST_F(PliParseImplicitPass, UndeclaredParametersAreDeclaredInTheirProcedure) {
    Declare(inner_, "P");
    Declare(main_, "R");  // declared only around the procedure
    Entry(inner_, {"P", "Q", "R"});
    Use(inner_, "Q");
    RunPass();
    EXPECT_EQ(ImplicitNames(inner_), (std::vector<std::string>{"Q", "R"}));
    EXPECT_TRUE(ImplicitNames(main_).empty());
    for (const char* name : {"Q", "R"}) {
        CpliDeclare* declaration = ImplicitOf(inner_, name);
        ASSERT_NE(declaration, nullptr) << name;
        EXPECT_TRUE(declaration->parameter) << name;
        EXPECT_TRUE(declaration->GetAttribute(kGeneratedAttribute)) << name;
    }
}

// Entries of one procedure share parameters; a parameter declared for the
// first is found by the second, also in a nested procedure that declares
// the name of an outer one's parameter.
TEST_F(PliParseImplicitPass, AParameterOfSeveralEntriesIsDeclaredOnce) {
    Entry(main_, {"A", "B"});
    Entry(main_, {"B", "A"});
    Entry(inner_, {"A"});
    RunPass();
    EXPECT_EQ(ImplicitNames(main_), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ImplicitNames(inner_), std::vector<std::string>{"A"});
}

TEST_F(PliParseImplicitPass, ContextualDeclarationsAndBuiltins) {
    const struct {
        const char* name;
        Attr attr;
        bool message;
    } cases[] = {{"SUBSTR", aBUILTIN, false}, {"PTR", aPOINTER, true}};
    for (const auto& c : cases) {
        auto* set = new PliAttr();
        set->SetMask(AttrSet({c.attr}));
        EnterBlock(inner_);
        RegisterContextualDeclare(Use(inner_, c.name), set);
        LeaveBlock();
    }
    RunPass();
    for (const auto& c : cases) {
        CpliDeclare* declaration = ImplicitOf(main_, c.name);
        ASSERT_NE(declaration, nullptr) << c.name;
        EXPECT_TRUE(declaration->Implicit) << c.name;
        // A declaration from the name's use reports itself (5934), and only
        // that: no second message about the same undeclared name.
        const std::vector<std::string> fromUse = Reported(5934);  // the name is its last argument
        EXPECT_EQ(std::find(fromUse.begin(), fromUse.end(), c.name) != fromUse.end(), c.message) << c.name;
        const std::vector<std::string> implicit = Reported(5822);
        EXPECT_EQ(std::find(implicit.begin(), implicit.end(), c.name), implicit.end()) << c.name;
    }
}

TEST_F(PliParseImplicitPass, ResetForgetsThePreviousProgram) {
    Use(main_, "X");
    RunPass();
    ASSERT_EQ(ImplicitNames(main_), std::vector<std::string>{"X"});

    // The next program uses a name before any procedure: it must not land in
    // the previous program's block, and the previous program's names are gone.
    ResetImplicitPass();
    ErrorTable->Reset();
    auto* next = new CpliProgramBlock();
    next->SubDeclarations = new NodeRefPList();
    Use(next, "X");
    ImplicitDeclarationPass(next);
    EXPECT_EQ(ImplicitNames(main_), std::vector<std::string>{"X"});
    EXPECT_EQ(ImplicitNames(next), std::vector<std::string>{"X"});
    EXPECT_EQ(Reported(5822), std::vector<std::string>{"X"});
}

}  // namespace
