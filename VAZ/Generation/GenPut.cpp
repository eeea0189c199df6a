// Generator of PUT, on the pieces it shares with GET (GenStream.h). Options
// come out in a fixed order: STRING, FILE, the data, SKIP, PAGE, LINE.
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

void DescribePutOptionsAfter(GenSink& g, CpliPut& n) {
    if (n.skip) {
        g.Keyword(u"SKIP", n.KeySkip);
        if (n.Skip.Get()) Operand(g, n.Skip.Get());
    }
    if (n.page) g.Text(u"PAGE");
    if (n.Line.Get()) {
        g.Text(u"LINE");
        Operand(g, n.Line.Get());
    }
}

void DescribeCpliPut(GenSink& g, CpliPut& n) {
    CpliPutGet* statement = &n;
    DescribeStreamStatement(g, n, std::span<CpliPutGet* const>(&statement, 1));
}
