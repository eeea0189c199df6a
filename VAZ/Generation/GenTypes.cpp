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
    bool keyword = false;
    for (const ArithmeticKeyword& k : kArithmeticKeywords) {
        keyword = keyword || k.key(n).Present();
        g.KeywordIfPresent(n.*k.flag ? k.whenSet : k.whenClear, k.key(n));
    }
    // The text writes the precision list where the source wrote it (`FIXED`
    // stays `FIXED`, though typing completes its precision: the list would
    // be a precision the program never stated), after PRECISION where no
    // other keyword stands before it (a list alone reads back as a
    // dimension). The header shows the list of every written type, in a
    // GENERIC alternative's descriptor only what the source wrote. The
    // scale (signed) of a fixed type only, and in the text only when the
    // source wrote it or it is not the default 0.
    const bool list = g.WritesText() ? n.Precision.Present()
                                     : (keyword || n.Precision.Present()) &&
                                           (!GenericDescriptorScope::Inside() || n.Precision.Present());
    if (list) {
        if (!keyword && g.WritesText()) g.Text(u"PRECISION");
        g.Text(u"(");
        g.Keyword(Whole(int(n.precision), 0), n.Precision);
        const bool scaleWritten = n.Scale.Present() || n.scale != 0 || !g.WritesText();
        if (n.fixed && scaleWritten) {
            g.Text(u",");
            g.Keyword(Whole(int(n.scale), 0), n.Scale);
        }
        g.Text(u")");
    }
    // The sign follows the precision, so that a list after it is never
    // read as the precision of a type of its own.
    g.KeywordIfPresent(n.sign ? u"SIGNED" : u"UNSIGNED", n.GetSign());
    g.End();
}
