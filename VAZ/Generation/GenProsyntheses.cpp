// Generators of the prosyntheses written by hand.
#include "VAZ/Nodes/GeneratedGen.h"

#include "baselib/Check.h"

void DescribeCpliAssnProsynthesis(GenSink& g, CpliAssnProsynthesis& n) {
    g.OncePerPass(n, [&] {
        g.Begin(ConstrLevel::Line, n);
        g.ProsynthesisLabels(n);
        if (!n.Lefts) {
            // A broken model: reported where each generator finds it.
            g.OnText([](OutText&) {
                if (!DoDebug()) _Zv_ASSERT("VAZ\\Generation\\GenText", 820);
            });
            g.OnHeader([](std::u16string&) {
                if (!DoDebug()) _Zv_ASSERT("VAZ\\Generation\\GenHeader", 530);
            });
        } else {
            // Turns false only after an entry with a node is met, so an entry without one leaves
            // no stray comma: targets A, null, B come out as A,B.
            bool first = true;
            for (NodeRefPEntry* e = n.Lefts->First(); e; e = e->Next()) {
                CNode* target = e->GetItem() ? e->GetItem()->Get() : nullptr;
                if (!target) continue;
                if (!first) g.Text(u",");
                first = false;
                g.Son(ToCpliExpr(target));
            }
        }
        // The right side is written once, whatever the number of targets, so A, B = C stays one
        // statement.
        g.Keyword(u"=", n.Op);
        g.Son(n.Right ? n.Right->Get() : nullptr);
        // Only BY has a key record of its own; the comma before it and NAME after it go out as
        // plain text.
        if (n.By.Present()) {
            g.Text(u",");
            g.Keyword(u"BY", n.By);
            g.Text(u" ");
            g.Text(u"NAME");
        }
        g.Semicolon(n.Semicolon);
        g.End();
    });
}
