// Hand-written parts of the call, constructor, declaration and block classes:
// the builtin name tables, the constructors the tables cannot say, the
// factories, and the entry and main-entry look-ups.
#include "NodeTestSupport.h"

#include <functional>
#include <string>

namespace {

// One expected table entry. The code is a plain int so that enumerators of both the call class and
// the subroutine class fit, and it serves directly as the index into that class's Names array.
struct NameRow {
    int code;
    const char16_t* name;
};

// Where PL/I spells a builtin otherwise than its enumerator, each second entry
// for another argument count, and the first builtin of every ten, so that a
// table shifted against the enumeration shows.
const NameRow kBuiltinNames[] = {
    {CpliBuiltinCall::ABS, u"ABS"},
    {CpliBuiltinCall::ATANH, u"ATANH"},
    {CpliBuiltinCall::CHAR, u"CHARACTER"},
    {CpliBuiltinCall::COSD, u"COSD"},
    {CpliBuiltinCall::DIM, u"DIMENSION"},
    {CpliBuiltinCall::ERF, u"ERF"},
    {CpliBuiltinCall::LBOUND, u"LBOUND"},
    {CpliBuiltinCall::MULTIPLY, u"MULTIPLY"},
    {CpliBuiltinCall::_NULL, u"NULL"},
    {CpliBuiltinCall::PLIRETV, u"PLIRETV"},
    {CpliBuiltinCall::SIGN, u"SIGN"},
    {CpliBuiltinCall::TAN, u"TAN"},
    {CpliBuiltinCall::ATAN, u"ATAN"},
    {CpliBuiltinCall::ADD_4, u"ADD"},
    {CpliBuiltinCall::ATAN_2, u"ATAN"},
    {CpliBuiltinCall::ATAND_2, u"ATAND"},
    {CpliBuiltinCall::BINARY_2, u"BINARY"},
    {CpliBuiltinCall::BINARY_3, u"BINARY"},
    {CpliBuiltinCall::BIT_2, u"BIT"},
    {CpliBuiltinCall::CHAR_2, u"CHAR"},
    {CpliBuiltinCall::DECIMAL_2, u"DECIMAL"},
    {CpliBuiltinCall::DECIMAL_3, u"DECIMAL"},
    {CpliBuiltinCall::DIVIDE_4, u"DIVIDE"},
    {CpliBuiltinCall::FIXED_2, u"FIXED"},
    {CpliBuiltinCall::FIXED_3, u"FIXED"},
    {CpliBuiltinCall::FLOAT_2, u"FLOAT"},
    {CpliBuiltinCall::MULTIPLY_4, u"MULTIPLY"},
    {CpliBuiltinCall::PRECISION_3, u"PRECISION"},
    {CpliBuiltinCall::PRIORITY_0, u"PRIORITY"},
    {CpliBuiltinCall::STATUS_1, u"STATUS"},
    {CpliBuiltinCall::SUBSTR_3, u"SUBSTR"},
    {CpliBuiltinCall::TRANSLATE_3, u"TRANSLATE"},
    {CpliBuiltinCall::AVAILABLEAREA, u"AVAILABLEAREA"},
    {CpliBuiltinCall::COMPARE, u"COMPARE"},
    {CpliBuiltinCall::ENDFILE, u"ENDFILE"},
    {CpliBuiltinCall::FILEWRITE, u"FILEWRITE"},
    {CpliBuiltinCall::IOR, u"IOR"},
    {CpliBuiltinCall::MPSTR, u"MPSTR"},
    {CpliBuiltinCall::ORDINALNAME, u"ORDINALNAME"},
    {CpliBuiltinCall::POINTERSUBTRACT, u"POINTERSUBTRACT"},
    {CpliBuiltinCall::REM, u"REM"},
    {CpliBuiltinCall::SERIALIZE4, u"SERIALIZE4"},
    {CpliBuiltinCall::_SIZE, u"SIZE"},
    {CpliBuiltinCall::TALLY, u"TALLY"},
    {CpliBuiltinCall::VERIFYR, u"VERIFYR"},
    {CpliBuiltinCall::CHARVAL, u"CHARVAL"},
    {CpliBuiltinCall::CHECKSTG, u"CHECKSTG"},
    {CpliBuiltinCall::CHECKSTG_0, u"CHECKSTG"},
    {CpliBuiltinCall::ISMAIN, u"ISMAIN"},
    {CpliBuiltinCall::UPPERCASE, u"UPPERCASE"},
    {CpliBuiltinCall::WLOW, u"WLOW"},
    {CpliBuiltinCall::NOT_BUILTIN, u""},
};

// Unlike the selection above, this list covers the whole table: the test compares its length,
// twelve rows with the closing NOT_BUILTIN_SUBROUTINE, with that of the Names array. A name added
// to the array therefore needs a row here too.
const NameRow kSubroutineNames[] = {
    {CpliBuiltinSubroutine::PLIRETC, u"PLIRETC"}, {CpliBuiltinSubroutine::PLIDUMP, u"PLIDUMP"},
    {CpliBuiltinSubroutine::PLITDLI, u"PLITDLI"}, {CpliBuiltinSubroutine::PLICKPT, u"PLICKPT"},
    {CpliBuiltinSubroutine::PLIREST, u"PLIREST"}, {CpliBuiltinSubroutine::PLICANC, u"PLICANC"},
    {CpliBuiltinSubroutine::PLISRTA, u"PLISRTA"}, {CpliBuiltinSubroutine::PLISRTB, u"PLISRTB"},
    {CpliBuiltinSubroutine::PLISRTC, u"PLISRTC"}, {CpliBuiltinSubroutine::PLISRTD, u"PLISRTD"},
    {CpliBuiltinSubroutine::ASMTDLI, u"ASMTDLI"}, {CpliBuiltinSubroutine::NOT_BUILTIN_SUBROUTINE, u""},
};

TEST(VAZNodeBuiltinNames, TablesNameEachCode) {
    // These are assertions that end the test, because the loop below indexes Names by code and a
    // table that is too short would be read past its end. With 256 entries the valid indexes run
    // from 0 to 255, so the end marker has to equal the length.
    ASSERT_EQ(std::size(CpliBuiltinCall::Names), 256u);
    ASSERT_EQ(CpliBuiltinCall::last_elem_in_enum, 256);
    // Wrapping the table entry in a string makes the comparison go by characters; two bare
    // pointers would compare addresses.
    for (const NameRow& row : kBuiltinNames)
        EXPECT_EQ(std::u16string(CpliBuiltinCall::Names[row.code]), row.name) << "builtin " << row.code;

    ASSERT_EQ(std::size(CpliBuiltinSubroutine::Names), std::size(kSubroutineNames));
    for (const NameRow& row : kSubroutineNames)
        EXPECT_EQ(std::u16string(CpliBuiltinSubroutine::Names[row.code]), row.name) << "subroutine " << row.code;
}

// Every builtin has a name as PL/I writes it: capitals and digits only.
TEST(VAZNodeBuiltinNames, EveryBuiltinHasAPlainName) {
    // The loop relies on builtin codes running without a gap from zero up to NOT_BUILTIN, which is
    // itself left out. It catches suffixes copied from the enumerators: a table entry SUBSTR_3
    // would fail at its underscore, where SUBSTR passes.
    for (int code = 0; code < CpliBuiltinCall::NOT_BUILTIN; ++code) {
        std::u16string name = CpliBuiltinCall::Names[code];
        // Needed on its own, since the character loop below runs zero times for an empty name and
        // would let it pass.
        EXPECT_FALSE(name.empty()) << code;
        for (char16_t c : name) EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) << code;
    }
}

using VAZNodeCalls = NodeTest;

// The constructor is given a code and a spelling separately. The lower-case text must survive in
// Repr and not be replaced by the capitals that the Names table holds for the same code.
TEST_F(VAZNodeCalls, BuiltinCallKeepsTheNameAsWritten) {
    auto* call = new CpliBuiltinCall(CpliBuiltinCall::SUBSTR, u"substr");
    EXPECT_EQ(call->description, CpliBuiltinCall::SUBSTR);
    EXPECT_EQ(call->Repr, String(u"substr"));
    EXPECT_TRUE(call->EntryName.Present());
    EXPECT_EQ(call->EntryName.Id(), 0);  // present, coordinates untouched
    EXPECT_FALSE(call->Bracket.Present());
    ASSERT_EQ(call->SonCount(), 3);  // Value, Arguments, ImplicitVars
    // Sons are counted as slots, not as attached nodes: a fresh call reports three although each
    // slot is empty. The walk follows the chain until Next() gives null.
    for (NodeRef* r = call->FirstSon(); r; r = r->Next()) EXPECT_TRUE(r->IsEmpty());

    // Counterpart without a name: the entry name is marked present only by the constructor that
    // receives a spelling, so the default one must leave both it and Repr unset.
    auto* plain = new CpliBuiltinCall();
    EXPECT_FALSE(plain->EntryName.Present());
    EXPECT_TRUE(plain->Repr.isEmpty());
    EXPECT_EQ((new CpliBuiltinSubroutine(CpliBuiltinSubroutine::PLIDUMP))->description, CpliBuiltinSubroutine::PLIDUMP);
}

using VAZNodeDeclarations = NodeTest;

// Hides the concrete class behind two creating functions that return the base pointer, so one loop
// can run the same checks on classes of different type. The name only labels failures.
struct NamedDeclaration {
    const char* name;
    std::function<CpliDeclare*(const String&)> named;
    std::function<CpliDeclare*()> plain;
};

// T must derive from CpliDeclare and offer both a default constructor and one taking a String.
// Each call of a stored function makes a new node, so no state passes from one check to the next.
template <class T>
NamedDeclaration Named(const char* name) {
    return {name, [](const String& s) -> CpliDeclare* { return new T(s); },
            []() -> CpliDeclare* { return new T(); }};
}

// Items made by name are EXTERNAL until their attributes say otherwise; the
// default constructors leave the scope to the creator.
TEST_F(VAZNodeDeclarations, NamedConstructorsMakeExternalItems) {
    // A further declaration class with both constructors joins the test by one more entry here.
    const NamedDeclaration cases[] = {
        Named<CpliDeclare>("CpliDeclare"),         Named<CpliACTDeclare>("CpliACTDeclare"),
        Named<CpliMemoryDeclare>("CpliMemoryDeclare"), Named<CpliControlDeclare>("CpliControlDeclare"),
        Named<CpliFileDeclare>("CpliFileDeclare"), Named<CpliVarDeclare>("CpliVarDeclare"),
    };
    for (const NamedDeclaration& c : cases) {
        SCOPED_TRACE(c.name);
        String name(u"AMOUNT");
        CpliDeclare* item = c.named(name);
        // Changing the caller's variable after construction shows that the item does not follow
        // it: Repr must still read AMOUNT, not OTHER.
        name = String(u"OTHER");
        EXPECT_EQ(item->Repr, String(u"AMOUNT"));
        EXPECT_TRUE(item->external);
        EXPECT_FALSE(item->Implicit);
        EXPECT_EQ(item->GetParent(), nullptr);
        // The count is compared with that of a default-built item of the same class because the
        // number of sons may differ between classes. A constructor that chained them a second time
        // would give a different count.
        EXPECT_EQ(item->SonCount(), c.plain()->SonCount());  // the sons are chained once

        CpliDeclare* plain = c.plain();
        EXPECT_TRUE(plain->Repr.isEmpty());
        EXPECT_FALSE(plain->external);
    }
}

// The own Attrs and TypeOf of a type-of declaration hide the inherited pair;
// each accessor reaches the pair of its class.
TEST_F(VAZNodeDeclarations, TypeOfDeclarationKeepsBothPairs) {
    auto* item = new CpliTypeOfDeclare();
    auto* attrs = new CpliAttrBase();
    auto* type = new CpliAsterisk();
    item->SetAttrs(attrs);
    item->SetTypeOf(type);
    EXPECT_EQ(item->GetAttrs(), attrs);
    EXPECT_EQ(item->GetTypeOf(), type);
    // The qualified calls bypass the hiding and read the inherited slots. They must still be null,
    // which proves that the setters above wrote only to the derived pair.
    EXPECT_EQ(item->CpliElementaryDeclare::GetAttrs(), nullptr);
    EXPECT_EQ(item->CpliDeclare::GetTypeOf(), nullptr);
    // Hidden members still take their places in the chain, so Attrs and TypeOf are each counted
    // twice. Code that walks the sons meets both pairs.
    EXPECT_EQ(item->SonCount(), 5);  // TypeConstructor, TypeOf, Attrs, Attrs, TypeOf
}

TEST_F(VAZNodeDeclarations, TableDefaults) {
    EXPECT_EQ((new CpliConstructor())->initialto, CpliConstructor::iNONE);
    EXPECT_EQ((new CpliAreaConstructor())->initialto, CpliConstructor::iNONE);
    auto* entry = new CpliEntryConstructor();
    // The parameter list must exist from the start yet hold nothing; the assertion guards the
    // dereference on the next line.
    ASSERT_NE(entry->GetParameters(), nullptr);
    EXPECT_TRUE(entry->GetParameters()->IsEmpty());
    EXPECT_EQ(entry->SonCount(), 7);

    auto* generic = new CpliGenericConstructor();
    EXPECT_EQ((new CpliGenericConstructor(*generic))->Parameters, generic->Parameters);  // shared, not copied

    auto* procedure = new CpliProcedure();
    EXPECT_TRUE(procedure->Order);
    EXPECT_FALSE(procedure->Recursive);
    // The three lists are created with the procedure, so callers may append without a null check.
    // A missing one ends the test before it is dereferenced.
    for (NodeRefPList* list : {procedure->GetSubBlocks(), procedure->GetSubDeclarations(), procedure->GetSubEntries()}) {
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->IsEmpty());
    }
    EXPECT_EQ(procedure->GetParent(), nullptr);
    // Body and implicit declarations likewise start as empty sequences, not as null pointers, and
    // the main-entry test below appends to the body on that basis.
    EXPECT_EQ(procedure->GetBody()->Count(), 0);
    EXPECT_EQ(procedure->GetImplicitDeclares()->Count(), 0);
    EXPECT_EQ((new CpliExec(CpliExec::etCICS))->type, CpliExec::etCICS);
}

TEST_F(VAZNodeDeclarations, FactoriesStartWithAnEmptyList) {
    // Created before the factories run, so that reports from creating the nodes and from reading
    // their unset parts are both caught by the check at the end.
    ReportRecorder recorder;
    CpliStructureConstructor* structure = CpliStructureConstructor::Create();
    ASSERT_NE(structure->GetFields(), nullptr);
    EXPECT_EQ(structure->GetFields()->Count(), 0);
    EXPECT_EQ(structure->GetLike(), nullptr);
    CpliArrayConstructor* array = CpliArrayConstructor::Create();
    ASSERT_NE(array->GetDimensions(), nullptr);
    EXPECT_EQ(array->GetDimensions()->Count(), 0);
    EXPECT_EQ(array->GetItem(), nullptr);
    EXPECT_TRUE(recorder.Take().empty());
}

using VAZNodeBlocks = NodeTest;

// A label has no name of its own here: it is given a control declaration, and the name is read
// from that declaration's Repr.
CpliLabel* LabelFor(const char16_t* name) {
    auto* label = new CpliLabel();
    label->SetDeclare(new CpliControlDeclare(name));
    return label;
}

// An entry's name is its first label; other label marks before it are passed
// over.
TEST_F(VAZNodeBlocks, EntryIsNamedByItsFirstLabel) {
    CpliLabel* first = LabelFor(u"START");
    CpliLabel* second = LabelFor(u"AGAIN");
    struct Case {
        const char* name;
        std::vector<CNode*> marks;
        // Tells an entry whose marks were never set from one holding an empty sequence; the marks
        // vector is empty in both cases. Both must give no label.
        bool hasMarks;
        CpliLabel* expected;
    };
    // The two labels appear in opposite orders in the last two cases, so the expected result
    // follows the position in the sequence and not the order of creation.
    const Case cases[] = {
        {"no label marks", {}, false, nullptr},
        {"empty marks", {}, true, nullptr},
        {"no label among them", {new CpliAsterisk()}, true, nullptr},
        {"other mark first", {new CpliAsterisk(), first, second}, true, first},
        {"labels only", {second, first}, true, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* entry = new CpliEntry();
        if (c.hasMarks) {
            auto* marks = new CSequence();
            for (CNode* mark : c.marks) marks->AddNext(mark);
            entry->SetLabelMarks(marks);
        }
        // Started after the entry is built, so only the three look-ups are watched. An entry
        // without a label must yield null, null and an empty name without any report.
        ReportRecorder recorder;
        EXPECT_EQ(entry->GetLabel(), c.expected);
        EXPECT_EQ(entry->GetEntryDeclare(), c.expected ? c.expected->GetDeclare() : nullptr);
        EXPECT_EQ(entry->GetEntryName(), c.expected ? c.expected->GetDeclare()->Repr.ToString() : String());
        EXPECT_TRUE(recorder.Take().empty());
    }
    EXPECT_EQ(first->GetLabelName(), String(u"START"));
}

TEST_F(VAZNodeBlocks, MainEntryIsTheFirstStatementOfTheBody) {
    auto* procedure = new CpliProcedure();
    ReportRecorder recorder;
    // An empty body gives null, and the check of the recorder further down also covers this call,
    // so the case must stay silent.
    EXPECT_EQ(procedure->GetMainEntry(), nullptr);

    auto* entry = new CpliEntry();
    procedure->GetBody()->AddNext(entry);
    // A second statement that is no entry makes sure that only the first one is examined.
    procedure->GetBody()->AddNext(new CpliEmpty());
    EXPECT_EQ(procedure->GetMainEntry(), entry);
    EXPECT_TRUE(recorder.Take().empty());

    // A body that starts otherwise is reported and handed back as it is.
    auto* other = new CpliProcedure();
    auto* statement = new CpliEmpty();
    other->GetBody()->AddNext(statement);
    // Both sides are compared as CNode pointers because the look-up's result type is not that of
    // the statement. Only the address is checked.
    EXPECT_EQ(static_cast<CNode*>(other->GetMainEntry()), statement);
    // The whole list is compared, so exactly one report with this source name and number must come
    // from the call; a missing or a second one fails.
    EXPECT_EQ(recorder.Take(), (std::vector<Report>{{"VAZ\\Nodes\\Entry", 67}}));

    // A procedure without a body (a stored tree may hold one) has no main entry.
    auto* bodiless = new CpliProcedure();
    // The constructor supplies a body, so it has to be removed explicitly to reach the null case,
    // which differs from the empty body tested first.
    bodiless->SetBody(nullptr);
    EXPECT_EQ(bodiless->GetMainEntry(), nullptr);
}

}  // namespace
