// Generators of type nodes written by hand.
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

// The keywords of an arithmetic type, in the order they are written; each
// only when it stood in the source.
struct ArithmeticKeyword {
    const KeyLex& (*key)(const CpliArithmetic&);
    bool CpliArithmetic::*flag;
    const char16_t* whenSet;
    const char16_t* whenClear;
};
const ArithmeticKeyword kArithmeticKeywords[] = {
    {[](const CpliArithmetic& n) -> const KeyLex& { return n.Fixed; }, &CpliArithmetic::fixed, u"FIXED", u"FLOAT"},
    {[](const CpliArithmetic& n) -> const KeyLex& { return n.Decimal; }, &CpliArithmetic::decimal, u"DECIMAL",
     u"BINARY"},
    {[](const CpliArithmetic& n) -> const KeyLex& { return n.GetReal(); }, &CpliArithmetic::real, u"REAL", u"COMPLEX"},
    {[](const CpliArithmetic& n) -> const KeyLex& { return n.GetKeyNative(); }, &CpliArithmetic::native, u"NATIVE",
     u"NONNATIVE"},
    {[](const CpliArithmetic& n) -> const KeyLex& { return n.GetKeyIEEE(); }, &CpliArithmetic::IEEE, u"IEEE",
     u"HEXADEC"},
};

}  // namespace

void DescribeCpliArithmetic(GenSink& g, CpliArithmetic& n) {
    g.Begin(ConstrLevel::Phrase, n);
    bool written = n.Precision.Present();
    for (const ArithmeticKeyword& k : kArithmeticKeywords) {
        written = written || k.key(n).Present();
        g.KeywordIfPresent(n.*k.flag ? k.whenSet : k.whenClear, k.key(n));
    }
    // The precision list whenever the type is written; the scale (signed) of
    // a fixed type only, and in the text only when the source wrote it or it
    // is not the default 0 (`FIXED BIN(15)` stays as written; the header
    // always shows it). A type the source did not write at all (a descriptor
    // of attributes such as ALIGNED alone) writes nothing: a list with no
    // keyword before it reads back as a dimension.
    // In a GENERIC alternative's descriptor only what the source wrote.
    if (!written || (GenericDescriptorScope::Inside() && !n.Precision.Present())) return g.End();
    g.Text(u"(");
    g.Keyword(Whole(int(n.precision), 0), n.Precision);
    const bool scaleWritten = n.Scale.Present() || n.scale != 0 || !g.WritesText();
    if (n.fixed && scaleWritten) {
        g.Text(u",");
        g.Keyword(Whole(int(n.scale), 0), n.Scale);
    }
    g.Text(u")");
    g.End();
}
