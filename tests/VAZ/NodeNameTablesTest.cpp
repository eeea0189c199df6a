// The node classes' hand-written parts: the exported name tables of the
// conditions and operators, the operator texts under the character-set
// settings, and the constructors that the tables cannot say.
#include "NodeTestSupport.h"

#include "VAZ/Common/PLIConfiguration.h"

#include <string>
#include <vector>

namespace {

// Expected spellings stand here as literals and are compared both with the exported name arrays
// and with what GetName returns for conditions, operators and assignments. The plain tests read
// only the static arrays. The fixture tests point the global PLICfg at a settings object of their
// own, and where the character set matters they call Configure before building a node and asking
// for its text. The last tests build nodes directly and look at their slots, sons and start
// values.
const std::vector<std::u16string> kConditionNames = {
    u"ANYCONDITION", u"AREA", u"ATTENTION", u"CHECK", u"CONDITION", u"CONVERSION",
    u"ENDFILE", u"ENDPAGE", u"ERROR", u"FINISH", u"FIXEDOVERFLOW", u"INVALIDOP",
    u"KEY", u"NAME", u"OVERFLOW", u"PENDING", u"RECORD", u"SIZE", u"STORAGE",
    u"STRINGRANGE", u"STRINGSIZE", u"SUBSCRIPTRANGE", u"TRANSMIT", u"UNDEFINEDFILE",
    u"UNDERFLOW", u"ZERODIVIDE"};

TEST(VAZNodeNameTables, ConditionNamesHoldTheConditionsThenTheirNoForms) {
    // The 26 checked here is also the offset between a condition and its NO form: ENDFILE is entry
    // 6 and NOENDFILE entry 32. A list of another length stops the test before wrong rows are
    // paired.
    ASSERT_EQ(kConditionNames.size(), 26u);
    for (std::size_t i = 0; i < kConditionNames.size(); ++i) {
        EXPECT_EQ(std::u16string(CpliCondition::Names[i]), kConditionNames[i]) << i;
        EXPECT_EQ(std::u16string(CpliCondition::Names[26 + i]), u"NO" + kConditionNames[i]) << 26 + i;
    }
}

// Each row carries its operator code, because the exported arrays are indexed by code. The rows
// may therefore stand in any order.
struct OperatorRow {
    int code;
    const char16_t* names60;
    const char16_t* names48;
};

// Eight of the fifteen operators change to words in the 48-character set; the arithmetic signs,
// the equals sign and the empty Nop entry are the same in both.
const OperatorRow kBinaryOperators[] = {
    {CpliBinaryOp::Pow, u"**", u"**"},         {CpliBinaryOp::Divide, u"/", u"/"},
    {CpliBinaryOp::Multiply, u"*", u"*"},      {CpliBinaryOp::Plus, u"+", u"+"},
    {CpliBinaryOp::Minus, u"-", u"-"},         {CpliBinaryOp::Concat, u"||", u"CAT"},
    {CpliBinaryOp::Less, u"<", u"LT"},         {CpliBinaryOp::NotGreater, u"<=", u"LE"},
    {CpliBinaryOp::Equal, u"=", u"="},         {CpliBinaryOp::NotEqual, u"^=", u"NE"},
    {CpliBinaryOp::NotLess, u">=", u"GE"},     {CpliBinaryOp::Greater, u">", u"GT"},
    {CpliBinaryOp::BitAnd, u"&", u"AND"},      {CpliBinaryOp::BitOr, u"|", u"OR"},
    {CpliBinaryOp::Nop, u"", u""},
};

// The end marker of the enumeration is used as an index too, so the unary tables must have an
// empty entry after the three real operators.
const OperatorRow kUnaryOperators[] = {
    {CpliUnaryOp::Plus, u"+", u"+"},
    {CpliUnaryOp::Minus, u"-", u"-"},
    {CpliUnaryOp::Not, u"^", u"NOT"},
    {CpliUnaryOp::last_elem_in_enum, u"", u""},
};

// Taking the arrays by reference keeps their lengths: N is the number of expected rows, M the
// number of exported entries. Sharing M makes two name tables of different length a compile error.
template <std::size_t N, std::size_t M>
void ExpectTables(const char* owner, const OperatorRow (&rows)[N], const char16_t* const (&names60)[M],
                  const char16_t* const (&names48)[M]) {
    // With equal lengths and one row per code, no exported entry goes unchecked. A mismatch leaves
    // only this helper, so the caller still goes on to its next pair of tables.
    ASSERT_EQ(N, M) << owner;
    for (const OperatorRow& row : rows) {
        // The code selects the entry, not the row's position; a reordered enumeration without a
        // reordered table shows up here.
        EXPECT_EQ(std::u16string(names60[row.code]), row.names60) << owner << " 60 #" << row.code;
        EXPECT_EQ(std::u16string(names48[row.code]), row.names48) << owner << " 48 #" << row.code;
    }
}

// The assignment exports its own tables with the binary operator's contents.
TEST(VAZNodeNameTables, OperatorTablesSpellEachCodeInBothCharacterSets) {
    ExpectTables("CpliBinaryOp", kBinaryOperators, CpliBinaryOp::Names60, CpliBinaryOp::Names48);
    ExpectTables("CpliAssignment", kBinaryOperators, CpliAssignment::Names60, CpliAssignment::Names48);
    // Different addresses show that the assignment has arrays of its own and not a second name for
    // the binary operator's; equal contents alone would not tell.
    EXPECT_NE(&CpliAssignment::Names60[0], &CpliBinaryOp::Names60[0]);
    ExpectTables("CpliUnaryOp", kUnaryOperators, CpliUnaryOp::Names60, CpliUnaryOp::Names48);
}

// A live settings object for the operator texts, restored afterwards.
class VAZNodeNames : public NodeTest {
protected:
    void SetUp() override {
        // The old pointer is kept before it is replaced, so that TearDown can put it back even
        // when a test sets PLICfg to null.
        saved_ = PLICfg;
        PLICfg = &config_;
    }
    void TearDown() override { PLICfg = saved_; }
    // Sets all three values on every call, so a case in a loop inherits nothing from the case
    // before it.
    void Configure(bool char48, const char* orChar, const char* notChar) {
        config_.Setcharset(char48 ? PLIConfiguration::char48 : PLIConfiguration::char60);
        config_.SetOr(String(orChar));
        config_.SetNot(String(notChar));
    }

    // Lives as long as the fixture object, which outlasts TearDown; PLICfg thus never points at a
    // destroyed object. Each test gets a new fixture and with it new settings.
    PLIConfiguration config_;
    PLIConfiguration* saved_ = nullptr;
};

TEST_F(VAZNodeNames, ConditionGetNameSkipsTheUnknownRow) {
    // The condition codes have an unknown entry that the name table lacks, so a NO code lies one
    // above its table index: ctNOENDFILE is 33, its name is entry 32. Both unknown codes and the
    // values -1 and 54 give an empty name.
    const struct {
        int type;
        const char16_t* name;
    } cases[] = {
        {CpliCondition::ctANYCONDITION, u"ANYCONDITION"},
        {CpliCondition::ctENDFILE, u"ENDFILE"},
        {CpliCondition::ctZERODIVIDE, u"ZERODIVIDE"},
        {CpliCondition::ctUNKNOWN, u""},
        {CpliCondition::ctNOANYCONDITION, u"NOANYCONDITION"},
        {CpliCondition::ctNOENDFILE, u"NOENDFILE"},
        {CpliCondition::ctNOZERODIVIDE, u"NOZERODIVIDE"},
        {CpliCondition::ctNOUNKNOWN, u""},
        {-1, u""},
        {54, u""},
    };
    for (const auto& c : cases) {
        CpliCondition condition(static_cast<CpliCondition::ConditionType>(c.type));
        EXPECT_EQ(condition.GetName(), String(c.name)) << c.type;
    }
}

// One case holds the settings, the operator code, an optional name of its own and the expected
// texts. The unary test reuses the type: its result stands in the binary column and the assignment
// column stays null.
struct OperatorCase {
    bool char48;
    const char* orChar;
    const char* notChar;
    int code;
    // Empty means no override. Any other text wins over code and character set: Plus with CAT
    // gives CAT, and CAT= in an assignment.
    const char16_t* opName;
    const char16_t* binary;      // CpliBinaryOp::GetName
    const char16_t* assignment;  // CpliAssignment::GetName
};

// The binary operator takes the configured OR and NOT characters in the
// 60-character set; the assignment always writes the table entry.
TEST_F(VAZNodeNames, BinaryAndAssignmentOperatorTexts) {
    // Concat doubles the configured OR sign, so "!" gives "!!" in the 60-character set, while the
    // assignment keeps "||" and adds "=". For NotEqual with "~" the results are "~=" and "^==".
    // Nop and the end marker have no text, which leaves the assignment a bare "=".
    const OperatorCase cases[] = {
        {false, "|", "^", CpliBinaryOp::Concat, u"", u"||", u"||="},
        {false, "!", "^", CpliBinaryOp::Concat, u"", u"!!", u"||="},
        {true, "!", "^", CpliBinaryOp::Concat, u"", u"CAT", u"CAT="},
        {false, "|", "^", CpliBinaryOp::NotEqual, u"", u"^=", u"^=="},
        {false, "|", "~", CpliBinaryOp::NotEqual, u"", u"~=", u"^=="},
        {true, "|", "~", CpliBinaryOp::NotEqual, u"", u"NE", u"NE="},
        {false, "!", "^", CpliBinaryOp::BitOr, u"", u"!", u"|="},
        {true, "!", "^", CpliBinaryOp::BitOr, u"", u"OR", u"OR="},
        {false, "|", "^", CpliBinaryOp::NotGreater, u"", u"<=", u"<=="},
        {true, "|", "^", CpliBinaryOp::NotLess, u"", u"GE", u"GE="},
        {false, "|", "^", CpliBinaryOp::Plus, u"", u"+", u"+="},
        {false, "|", "^", CpliBinaryOp::Nop, u"", u"", u"="},
        {true, "|", "^", CpliBinaryOp::Nop, u"", u"", u"="},
        {false, "|", "^", CpliBinaryOp::Plus, u"CAT", u"CAT", u"CAT="},
        {true, "|", "^", CpliBinaryOp::Concat, u"!!", u"!!", u"!!="},
        {false, "|", "^", CpliBinaryOp::last_elem_in_enum, u"", u"", u"="},
    };
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.char48 ? " char48" : " char60") << " or "
                                        << c.orChar << " not " << c.notChar);
        Configure(c.char48, c.orChar, c.notChar);
        // The operands can be null because the text depends only on the code, OpName and the
        // settings.
        CpliBinaryOp binary(static_cast<CpliBinaryOp::OperationCode>(c.code), nullptr, nullptr);
        binary.OpName = String(c.opName);
        EXPECT_EQ(binary.GetName(), String(c.binary));
        CpliAssignment assignment;
        assignment.Operation = c.code;
        assignment.SetOpName(String(c.opName));
        EXPECT_EQ(assignment.GetName(), String(c.assignment));
    }
}

TEST_F(VAZNodeNames, UnaryOperatorTexts) {
    // Only Not follows the configured sign, and only in the 60-character set: "~" gives "~" there
    // but NOT in the other. An own name wins in both sets, and code 7, beyond the four table
    // entries, gives an empty text.
    const OperatorCase cases[] = {
        {false, "|", "^", CpliUnaryOp::Not, u"", u"^", nullptr},
        {false, "|", "~", CpliUnaryOp::Not, u"", u"~", nullptr},
        {true, "|", "~", CpliUnaryOp::Not, u"", u"NOT", nullptr},
        {false, "|", "~", CpliUnaryOp::Minus, u"", u"-", nullptr},
        {true, "|", "~", CpliUnaryOp::Minus, u"", u"-", nullptr},
        {true, "|", "~", CpliUnaryOp::Not, u"\u00AC", u"\u00AC", nullptr},
        {false, "|", "^", 7, u"", u"", nullptr},
    };
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.char48 ? " char48" : " char60"));
        Configure(c.char48, c.orChar, c.notChar);
        CpliUnaryOp unary(static_cast<CpliUnaryOp::OperationCode>(c.code), nullptr);
        unary.OpName = String(c.opName);
        EXPECT_EQ(unary.GetName(), String(c.binary));
    }
}

// Before the settings exist the 60-character set with its default signs applies.
TEST_F(VAZNodeNames, OperatorTextsWithoutSettings) {
    // SetUp has already saved the outer pointer, so clearing the global here lasts only until
    // TearDown.
    PLICfg = nullptr;
    EXPECT_EQ(CpliBinaryOp(CpliBinaryOp::Concat, nullptr, nullptr).GetName(), String(u"||"));
    EXPECT_EQ(CpliUnaryOp(CpliUnaryOp::Not, nullptr).GetName(), String(u"^"));
    EXPECT_EQ(CpliAssignment().GetName(), String(u"="));
}

// The name-binding constructors wrap the node in a new slot of their own
// (null included); copies share that slot.
TEST_F(VAZNodeNames, BindingConstructorsMakeASlotForTheNode) {
    CNode* declaration = new CpliVarDeclare();
    CNode* define = new CpliDefineNode();
    // Started before the first binding and read at the end, so it covers the null bindings as
    // well: none of them may raise a report.
    ReportRecorder recorder;
    auto* var = new CpliVar(declaration);
    auto* varNode = new CpliVarNode(declaration);
    EXPECT_EQ(var->GetDeclare(), declaration);
    EXPECT_EQ(varNode->GetDeclare(), declaration);
    EXPECT_EQ(CpliTypeRef(define).GetDefine(), define);
    ASSERT_NE(var->Declare, nullptr);
    // Both nodes name the same declaration but through separate slots, so Declare differs while
    // GetDeclare agrees.
    EXPECT_NE(var->Declare, varNode->Declare);
    EXPECT_EQ(CpliVar(*var).Declare, var->Declare);

    // A null argument still makes a slot, one that holds null. The default constructor makes none,
    // as the check of CpliVar() below shows; code that reads Declare directly must tell the two
    // apart.
    CpliVar emptyVar(nullptr);
    ASSERT_NE(emptyVar.Declare, nullptr);
    EXPECT_EQ(emptyVar.GetDeclare(), nullptr);
    EXPECT_EQ(CpliTypeRef(nullptr).GetDefine(), nullptr);
    EXPECT_EQ(CpliVarNode(nullptr).GetDeclare(), nullptr);
    EXPECT_EQ(CpliVar().Declare, nullptr);
    EXPECT_TRUE(recorder.Take().empty());
}

// Each ALLOCATE item starts with an empty sub-allocation list of its own,
// chained as its fifth son.
TEST_F(VAZNodeNames, AllocateItemStartsWithItsOwnEmptyList) {
    auto* first = new CpliAllocateNode();
    auto* second = new CpliAllocateNode();
    ASSERT_NE(first->GetSubAllocates(), nullptr);
    EXPECT_EQ(first->GetSubAllocates()->SonCount(), 0);
    EXPECT_NE(first->GetSubAllocates(), second->GetSubAllocates());
    EXPECT_EQ(first->level, 0u);
    EXPECT_EQ(first->GetParent(), nullptr);
    std::vector<CNode*> chained;
    // The walk also collects sons that hold null, so the position of the list counts: four empty
    // sons come first, then the sub-allocation list.
    for (NodeRef* r = first->FirstSon(); r; r = r->Next()) chained.push_back(r->Get());
    EXPECT_EQ(chained, (std::vector<CNode*>{nullptr, nullptr, nullptr, nullptr, first->GetSubAllocates()}));
    // Unlike its items, the statement itself starts without a list, so a caller must expect null
    // here.
    EXPECT_EQ((new CpliAllocate())->GetAllocates(), nullptr);
}

// Start values that later passes and the regeneration rely on.
TEST_F(VAZNodeNames, ConstructorsStoreTheirCodes) {
    auto* put = new CpliPut();
    EXPECT_EQ(put->type, CpliPutGet::stNONE);
    EXPECT_FALSE(put->skip);
    EXPECT_FALSE(put->page);
    // Written as a number, as is 33 for ctNOENDFILE below, so that inserting or moving an
    // enumerator fails here even though code using the names would still compile.
    EXPECT_EQ(CpliFormatItem(CpliFormatItem::fSKIP).format, 11);
    EXPECT_EQ(CpliFormatItem().format, CpliFormatItem::fNONE);
    EXPECT_EQ(CpliCondition(CpliCondition::ctNOENDFILE).type, 33);
    EXPECT_EQ(CpliCondition().type, CpliCondition::ctUNKNOWN);
    EXPECT_EQ(CpliAssignment().Operation, CpliBinaryOp::Nop);
    EXPECT_FALSE(CpliOn().snap);

    auto* left = new CpliAsterisk();
    auto* right = new CpliIdentifier(u"x");
    CpliBinaryOp binary(CpliBinaryOp::Minus, left, right);
    EXPECT_EQ(binary.Operation, CpliBinaryOp::Minus);
    EXPECT_EQ(binary.GetLeft(), left);
    EXPECT_EQ(binary.GetRight(), right);
    EXPECT_FALSE(binary.DynamicCast);
    CpliUnaryOp unary(CpliUnaryOp::Not, right);
    EXPECT_EQ(unary.GetOperand(), right);
    EXPECT_EQ(unary.Operation, CpliUnaryOp::Not);
    EXPECT_EQ(right->Repr, String(u"x"));  // kept as written

    // The type reference is built from this slot's address, so the slot is declared before the
    // constant and is destroyed after it.
    NodeRef typeSlot(new CpliInt(3));
    CpliConst constant(String(u"'AB'"), TypeRef(&typeSlot));
    EXPECT_EQ(constant.Value, String(u"'AB'"));
    EXPECT_EQ(constant.ExprType, TypeRef(&typeSlot));
    EXPECT_FALSE(constant.Key.Present());
}

}  // namespace
