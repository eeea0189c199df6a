// Generators of type nodes written by hand.
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

// The keywords of an arithmetic type, in the order they are written; each
// only when it stood in the source.
struct ArithmeticKeyword {
    KeyLex CpliArithmetic::*key;
    bool CpliArithmetic::*flag;
    const char16_t* whenSet;
    const char16_t* whenClear;
};
const ArithmeticKeyword kArithmeticKeywords[] = {
    {&CpliArithmetic::Fixed, &CpliArithmetic::fixed, u"FIXED", u"FLOAT"},
    {&CpliArithmetic::Decimal, &CpliArithmetic::decimal, u"DECIMAL", u"BINARY"},
    {&CpliArithmetic::Real, &CpliArithmetic::real, u"REAL", u"COMPLEX"},
    {&CpliArithmetic::KeyNative, &CpliArithmetic::native, u"NATIVE", u"NONNATIVE"},
    {&CpliArithmetic::KeyIEEE, &CpliArithmetic::IEEE, u"IEEE", u"HEXADEC"},
};

}  // namespace

void DescribeCpliArithmetic(GenSink& g, CpliArithmetic& n) {
    g.Begin(ConstrLevel::Phrase, n);
    for (const ArithmeticKeyword& k : kArithmeticKeywords)
        g.KeywordIfPresent(n.*k.flag ? k.whenSet : k.whenClear, n.*k.key);
    // The precision list always; the scale (signed) of a fixed type only.
    g.Text(u"(");
    g.Keyword(Whole(int(n.precision), 0), n.Precision);
    if (n.fixed) {
        g.Text(u",");
        g.Keyword(Whole(int(n.scale), 0), n.Scale);
    }
    g.Text(u")");
    g.End();
}
