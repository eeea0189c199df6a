// Generators of expressions written by hand: constants rewrite their text.
#include "VAZ/Generation/GenUntouched.h"
#include "VAZ/Nodes/ArithmeticConstants.h"
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

// A binary constant gets its B suffix, an imaginary one its I, when its
// text lacks them (the parser drops them; the value reads from the type
// either way). The rewrite keeps the constant the source wrote, every digit
// included: its leading zeros are its precision. It marks no change, or a
// header written for the repository (the verify's summaries) left every
// binary constant marked in the saved model, and a rules run wrote its
// statements anew.
void AddSuffixes(CpliConst& n) {
    String held;
    if (WrittenConstantText(n, held).size() != n.Value.view().size()) n.Value = std::move(held);
}

}  // namespace

void DescribeCpliConst(GenSink& g, CpliConst& n) {
    AddSuffixes(n);
    g.Begin(ConstrLevel::Phrase, n);
    // A literal a run put in place of a name stands where the name stood, on
    // its line: the lines around it and their sequence areas stay.
    if (MadeByTheRun(n) && !IsUndefinedPosition(n.NodeStart()))
        g.NodeKeyword(n.Value, n);
    else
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

const char16_t* StringKindName(int kind) {
    static const char16_t* const kNames[] = {u"CHARACTER", u"BIT", u"GRAPHIC", u"WCHAR"};
    return kind >= 0 && kind < 4 ? kNames[kind] : nullptr;
}

String OrganizationName(int organization) {
    static const char16_t* const kNames[] = {u"CONSECUTIVE", u"INDEXED", u"RELATIVE"};
    return organization >= 0 && organization < 3 ? String(kNames[organization]) : String();
}
