#include "StreamIOTestSupport.h"

#include "PliParse/FormatLists.h"

namespace {

using io_test::MessageCase;
using io_test::Repr;

// Lists written back compactly: "n*(items)" for a factor, "(items DO k)" for
// a repetitive item with k iterations, a format item with its
// parameters, names and constants as written.
std::string Render(const CNode* node);

std::string RenderList(const CSequence* list) {
    if (!list) return "none";
    std::string out;
    for (CSeqIterator it(list); it; ++it) out += (out.empty() ? "" : ", ") + Render(*it);
    return out;
}

std::string RenderExpression(const CNode* node) {
    if (node->IsKindOf(CpliConst::ClassMark())) return static_cast<const CpliConst*>(node)->Value.ToConstChar();
    if (node->IsKindOf(CpliCallOrSlice::ClassMark())) {
        const auto* call = static_cast<const CpliCallOrSlice*>(node);
        return Render(call->GetValue()) + "(" + RenderList(call->GetArguments()) + ")";
    }
    if (node->IsKindOf(CpliDupStr::ClassMark())) {
        const auto* repeated = static_cast<const CpliDupStr*>(node);
        return Render(repeated->GetCount()) + "*" + Render(repeated->GetItem());
    }
    if (node->IsKindOf(CpliDoDuplicate::ClassMark())) {
        const auto* repetitive = static_cast<const CpliDoDuplicate*>(node);
        return "(" + RenderList(repetitive->GetItems()) + " DO " +
               std::to_string(repetitive->GetHeader()->Count()) + ")";
    }
    if (node->IsKindOf(CpliDuplicate::ClassMark())) {
        const auto* iterated = static_cast<const CpliDuplicate*>(node);
        return Render(iterated->GetCount()) + "*(" + RenderList(iterated->GetItems()) + ")";
    }
    if (node->IsKindOf(CpliFormatItem::ClassMark())) {
        const auto* item = static_cast<const CpliFormatItem*>(node);
        std::string word = String(FormatItemWords[item->format]).ToConstChar();
        return item->GetParameters() ? word + "(" + RenderList(item->GetParameters()) + ")" : word;
    }
    return Repr(node);
}

std::string Render(const CNode* node) {
    if (!node) return "null";
    const std::string text = RenderExpression(node);
    const auto* expression = static_cast<const CpliExpr*>(node);
    return expression->GetLp().Present() ? "[" + text + "]" : text;
}

class FormatLists : public io_test::StreamStatementTest {
protected:
    struct ListCase {
        const char* list;
        const char* rendered;
        const char* messages;
    };

    // Each list inside `before` ... `after`, read by the statement that
    // holds it.
    template <class Node, std::size_t N>
    void RunListCases(const ListCase (&cases)[N], const std::string& before, CSequence* (Node::*list)() const) {
        for (const ListCase& c : cases) {
            const std::string statement = before + c.list + ");";
            SCOPED_TRACE(statement);
            auto* node = Single<Node>(statement);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(RenderList((node->*list)()), c.rendered);
            EXPECT_EQ(Syntax(), Expected(statement, c.messages));
        }
    }
};

// Parenthesised items end at their ")": one item with its parentheses, a
// repetitive item with DO, or a repeated string after a factor.
TEST_F(FormatLists, DataLists) {
    const ListCase cases[] = {
        {"A, B", "A, B", ""},
        {"(A)", "[A]", ""},
        {"((A))", "[A]", ""},
        {"(A(I) DO I = 1 TO 10)", "(A(I) DO 1)", ""},
        {"(A, B(I) DO I = 1 TO N BY 2)", "(A, B(I) DO 1)", ""},
        {"((A(I, J) DO J = 1 TO 3) DO I = 1 TO 2, 5)", "((A(I, J) DO 1) DO 2)", ""},
        {"(3)'AB'", "[3]*'AB'", ""},
        {"X, (N)'-', (2)'1'B", "X, [N]*'-', [2]*'1'B", ""},
        {"A + B, -C", "pliBinaryOp, pliUnaryOp", ""},
    };
    RunListCases<CpliPut>(cases, "PUT LIST (", &CpliPut::GetDataList);
}

TEST_F(FormatLists, DataListMessages) {
    const MessageCase cases[] = {
        {"PUT LIST ((A, B));", "5939 )"},
        {"PUT LIST ((A+B)*2);", "5739 *"},
        {"PUT LIST ((A X));", "5952 X"},
        {"PUT LIST ((A DO I = 1 TO 3 X));", "5952 X"},
        {"PUT LIST (A,);", "5666 )"},
    };
    RunMessageCases(cases);
}

TEST_F(FormatLists, ParenthesesOfADataItem) {
    const std::string statement = "PUT LIST ((A), (B(I) DO I = 1 TO 2));";
    auto* put = Single<CpliPut>(statement);
    ASSERT_NE(put, nullptr);
    ASSERT_EQ(put->GetDataList()->Count(), 2);
    const auto* single = static_cast<const CpliExpr*>(put->GetDataList()->At(0)->Get());
    ExpectMarkAt(single->GetLp(), statement, "(", 2);
    ExpectMarkAt(single->GetRp(), statement, ")", 1);
    const auto* repetitive = static_cast<const CpliExpr*>(put->GetDataList()->At(1)->Get());
    ExpectMarkAt(repetitive->GetRp(), statement, ")", 3);
    EXPECT_EQ(repetitive->NodeStart().Column(), ColumnOf(statement, "(", 3));
}

// Factors are integers or parenthesised expressions before one item or a
// parenthesised list; a wrong number of parameters keeps the bare item.
TEST_F(FormatLists, FormatItems) {
    const ListCase cases[] = {
        // Statements stay inside the source margins.
        {"A, 2 F(8,2), COL(40), (N) (X(1), A), R(FMT1)", "A, 2*(F(8, 2)), COLUMN(40), N*(X(1), A), R(FMT1)", ""},
        {"P'ZZ9V99', PAGE, SKIP, SKIP(2), LINE(3)", "P('ZZ9V99'), PAGE, SKIP, SKIP(2), LINE(3)", ""},
        {"COLUMN(10), COLUMN, B(8), G, C(X), E(10,2,1)", "COLUMN(10), COLUMN, B(8), G, C(X), E(10, 2, 1)", ""},
        {"02 A, (K+1) B, 3 (2 X(1), A(5))", "2*(A), pliBinaryOp*(B), 3*(2*(X(1)), A(5))", ""},
        {"3.5 A", "0*(A)", "5683 3.5"},
        {"E(10)", "E", "5803 )"},
        {"F(1,2,3,4)", "F", "5802 )"},
        {"COL(1,2)", "COLUMN", "5802 )"},
        {"A()", "A", ""},
        // A later item that fails ends the list; the word it read is gone.
        {"A, 2 Q", "A", "5798 Q"},
    };
    RunListCases<CpliFormat>(cases, "FORMAT (", &CpliFormat::GetFormatList);
}

// A failing item fails the list when it is the first, else ends it: the
// ")" expected after the list then fails the statement.
TEST_F(FormatLists, FailingItemsAndStatements) {
    const MessageCase formats[] = {
        {"FORMAT (Q(5));", "5798 Q, 5831 (#2"},
        {"FORMAT (A, Q(3));", "5798 Q, 5831 (#2"},
        {"FORMAT (X);", "5800 ), 5831 ;"},
        {"FORMAT (X(1;", "5800 ;"},
        {"FORMAT (X(1);", "5831 ;"},
        {"FORMAT (PAGE(1));", "5831 (#2"},
        {"FORMAT ((N X(1));", "5808 X, 5831 (#3"},
        {"FORMAT (2 (X(1), A B));", "5809 B, 5745 )#3"},
        {"FORMAT A(5);", "5830 A"},
        {"FORMAT (A(5)) X;", "5745 X"},
    };
    RunFailureCases<CpliFormat>(formats);
    const MessageCase edits[] = {
        {"PUT EDIT (A)(X);", "5800 )#2"},
        {"PUT EDIT (A)(P 5);", "5799 5"},
    };
    RunFailureCases<CpliPut>(edits);
}

// FORMAT keeps going without its list when the list fails.
TEST_F(FormatLists, FormatWithoutItsList) {
    auto* format = Single<CpliFormat>("FORMAT (P 5);");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetFormatList(), nullptr);
    EXPECT_EQ(Syntax(), Expected("FORMAT (P 5);", "5799 5"));
}

// The count messages name the item by its word.
TEST_F(FormatLists, ParameterCountMessagesNameTheItem) {
    ParseStatement("FORMAT (E(1), COL(1,2));");
    std::vector<std::string> texts;
    for (const ReportedMessage& m : ErrorTable->Messages())
        if (m.number == 5802 || m.number == 5803) texts.push_back(m.text.ToConstChar());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find(" E "), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find(" COLUMN "), std::string::npos) << texts[1];
}

TEST_F(FormatLists, ItemExtentsAndConstants) {
    const std::string statement = "FMT: FORMAT (02 F(8,2), P'ZZ9');";
    auto* format = Single<CpliFormat>(statement);
    ASSERT_NE(format, nullptr);
    ExpectMarkAt(format->Key, statement, "FORMAT");
    ExpectMarkAt(format->Semicolon, statement, ";");
    ASSERT_NE(format->GetLabelMarks(), nullptr);
    CSequence* list = format->GetFormatList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);

    // The factor's item ends at its ")", the factor with it.
    const auto* iterated = static_cast<const CpliDuplicate*>(list->At(0)->Get());
    EXPECT_EQ(iterated->NodeStart().Column(), ColumnOf(statement, "02"));
    EXPECT_EQ(iterated->NodeEnd().Column(), ColumnOf(statement, ")", 1));
    const auto* item = static_cast<const CpliFormatItem*>(iterated->GetItems()->First()->Get());
    EXPECT_EQ(item->NodeEnd().Column(), ColumnOf(statement, ")", 1));
    const auto* factor = static_cast<const CpliConst*>(iterated->GetCount());
    EXPECT_EQ(factor->Value, String("2"));
    const auto* type = static_cast<const CpliArithmetic*>(factor->ExprType.Get());
    ASSERT_TRUE(type && type->IsKindOf(CpliArithmetic::ClassMark()));
    EXPECT_TRUE(type->decimal && type->fixed);
    EXPECT_EQ(type->precision, 15);
    EXPECT_EQ(type->scale, 0u);

    // P's picture is a constant of a picture type, and the item ends with it.
    const auto* p = static_cast<const CpliFormatItem*>(list->At(1)->Get());
    const auto* picture = static_cast<const CpliConst*>(p->GetParameters()->First()->Get());
    ExpectMarkAt(picture->Key, statement, "'ZZ9'");
    EXPECT_TRUE(picture->ExprType.Get() && picture->ExprType.Get()->IsKindOf(CpliPicture::ClassMark()));
    EXPECT_EQ(p->NodeEnd().Column(), ColumnOf(statement, "'ZZ9'") + 4);
}

}  // namespace
