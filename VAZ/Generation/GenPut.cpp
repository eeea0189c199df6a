// Generator of PUT, on the pieces it shares with GET (GenStream.h). Options
// come out in a fixed order: STRING, FILE, the data, SKIP, PAGE, LINE (a
// writer that keeps the layout writes SKIP, PAGE and LINE in front of the
// data where the source did).
#include "VAZ/Generation/GenStream.h"
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

// "( operand )", the brackets written even without one.
void Operand(GenSink& g, CNode* operand) {
    g.Text(u"(");
    g.Direct(ToCpliExpr(operand));
    g.Text(u")");
}

}  // namespace

// STRING and FILE only when their keyword was written: a default file is no
// option of the source.
void DescribePutOptionsBefore(GenSink& g, CpliPut& n) {
    if (n.GetKeyString().Present()) {
        g.Keyword(u"STRING", n.GetKeyString());
        Operand(g, n.StringClause.Get());
    }
    if (WritesFileClause(n)) {
        g.Keyword(u"FILE", n.KeyFile);
        Operand(g, n.File.Get());
    }
}

void DescribePutOptionsAfter(GenSink& g, CpliPut& n, const TrailingOptions& side, bool beforeData) {
    if (n.skip && side.OnThisSide(n.KeySkip, beforeData)) {
        g.Keyword(u"SKIP", n.KeySkip);
        if (n.Skip.Get()) Operand(g, n.Skip.Get());
    }
    if (n.page && side.OnThisSide(n.GetKeyPage(), beforeData)) g.Keyword(u"PAGE", n.GetKeyPage());
    if (n.Line.Get() && side.OnThisSide(n.GetKeyLine(), beforeData)) {
        g.Keyword(u"LINE", n.GetKeyLine());
        Operand(g, n.Line.Get());
    }
}

void DescribeCpliPut(GenSink& g, CpliPut& n) {
    CpliPutGet* statement = &n;
    DescribeStreamStatement(g, n, std::span<CpliPutGet* const>(&statement, 1));
}
