// Generators of expressions written by hand: constants rewrite their text.
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

CpliArithmetic* ArithmeticTypeOf(CpliConst& n) {
    CType* type = n.ExprType.Get();
    return type && IsNodeKind(type, CpliArithmetic::ClassMark()) ? ToCpliArithmetic(type) : nullptr;
}

// A binary constant gets its B suffix when its text lacks it (the value
// reads as binary from then on). Both rewrites keep the constant the source
// wrote: they mark no change, or a header written for the repository (the
// verify's summaries) left every binary constant marked in the saved model,
// and a rules run wrote its statements anew (`01011b` as `1011B`).
void AddBinarySuffix(CpliConst& n, const CpliArithmetic& type) {
    if (type.decimal) return;
    const int size = n.Value.len();
    if (size > 0 && n.Value[size - 1] == u'B') return;
    n.Value = n.Value.ToString() + u'B';
}

// Leading zeros followed by a digit go; the last character always stays.
void DropLeadingZeros(CpliConst& n) {
    const int size = n.Value.len();
    int count = 0;
    while (count + 1 < size && n.Value[count] == u'0' && IsDigit(n.Value[count + 1])) ++count;
    if (count == 0) return;
    n.Value = n.Value.view().substr(std::size_t(count));
}

}  // namespace

void DescribeCpliConst(GenSink& g, CpliConst& n) {
    if (CpliArithmetic* type = ArithmeticTypeOf(n)) {
        AddBinarySuffix(n, *type);
        g.OnText([&](OutText&) { DropLeadingZeros(n); });
    }
    g.Begin(ConstrLevel::Phrase, n);
    g.Text(n.Value);
    g.End();
}

void DescribeCpliPointerConst(GenSink& g, CpliPointerConst& n) {
    g.Begin(ConstrLevel::Phrase, n);
    if (n.pointer_type == CpliPointerConst::ptAddr) {
        CpliDeclare* declaration = n.Declaration.Get() ? ToCpliDeclare(n.Declaration.Get()) : nullptr;
        if (!declaration) {
            g.Text(u"NULL");
            g.Text(u"(");
        } else {
            g.Text(u"ADDR");
            g.Text(u"(");
            if (n.PtrExpr.Get())
                g.Son(n.PtrExpr.Get());
            else
                g.Text(declaration->Repr);
        }
        g.Text(u")");
    } else if (n.pointer_type == CpliPointerConst::ptPCB) {
        g.Text(u"\"" + n.Value.ToString() + u"\"");
    }
    g.End();
}

String BuiltinSubroutineName(const CpliBuiltinSubroutine& call) {
    const unsigned code = unsigned(call.description);
    return code <= unsigned(CpliBuiltinSubroutine::NOT_BUILTIN_SUBROUTINE) ? String(CpliBuiltinSubroutine::Names[code])
                                                                            : String();
}

String InitialToName(int initialto) {
    static const char16_t* const kNames[] = {u"VARYINGZ", u"VARYING", u"NONVARYING"};
    return initialto >= 0 && initialto < 3 ? String(kNames[initialto]) : String();
}

String OrganizationName(int organization) {
    static const char16_t* const kNames[] = {u"CONSECUTIVE", u"INDEXED", u"RELATIVE"};
    return organization >= 0 && organization < 3 ? String(kNames[organization]) : String();
}
