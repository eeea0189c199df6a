// Generators of the SELECT group in its two forms: the canonical one (WHEN
// conditions compare the selector with each value) and the written form a
// SELECT with a selector keeps in its prosynthesis, substituted while set.
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

// Every entry of the sequence that holds a node, in order, the layout writer
// told the column most of them start at. Text only.
void WriteUnits(GenSink& g, CSequence* units) {
    g.OnText([&](OutText& out) {
        if (!IsEmptySequence(units) && out.Type() != OutText::Plain) out.SetCurrentOffset(DominantColumn(units));
        if (!units) return;
        for (NodeRef* entry = units->First(); entry; entry = entry->Next())
            if (entry->Get()) g.Son(entry->Get());
    });
}

CNode* LinkTarget(NodeRef* link) { return link ? link->Get() : nullptr; }

}  // namespace

void DescribeCpliSelect(GenSink& g, CpliSelect& n) {
    if (g.Prosynthesis(n)) return;
    g.Begin(ConstrLevel::Line, n);
    g.StatementPrefix(n);
    g.Keyword(u"SELECT", n.Key);
    g.Semicolon(n.Semicolon);
    WriteUnits(g, AsSequence(n.Whens.Get()));
    WriteUnits(g, AsSequence(n.Body.Get()));
    g.End();
}

// No conditions at all is OTHERWISE; an empty list is still WHEN ( ).
void DescribeCpliWhen(GenSink& g, CpliWhen& n) {
    g.Begin(ConstrLevel::Line, n);
    CSequence* conditions = AsSequence(n.Conditions.Get());
    if (!conditions) {
        g.Keyword(u"OTHERWISE", n.Key);
    } else {
        g.Keyword(u"WHEN", n.Key);
        g.Text(u"(");
        g.List(conditions, ListItems::Exprs, Omitted::Skipped);
        g.Text(u")");
    }
    g.OnText([&](OutText&) {
        if (CNode* unit = n.Statement.Get())
            g.Son(unit);
        else
            g.TextOnly(u";");
    });
    g.End();
}

// Written once per pass (text or header) by the first user.
void DescribeCpliSelectProsynthesis(GenSink& g, CpliSelectProsynthesis& n) {
    g.OncePerPass(n, [&] {
        g.Begin(ConstrLevel::Line, n);
        g.ProsynthesisLabels(n);
        g.Keyword(u"SELECT", n.Key);
        g.Text(u"(");
        if (CNode* expression = LinkTarget(n.Expression)) g.Son(expression);
        g.Text(u")");
        g.Semicolon(KeyLex());  // written without its position, always
        WriteUnits(g, AsSequence(n.Whens.Get()));
        g.OnText([&](OutText&) {
            if (CNode* end = LinkTarget(n.End)) g.Son(end);
        });
        g.End();
    });
}

// The unit as written. It reads the written mark but leaves setting it to the
// SELECT's prosynthesis.
void DescribeCpliWhenProsynthesis(GenSink& g, CpliWhenProsynthesis& n) {
    bool text = false;
    g.OnText([&](OutText&) { text = true; });
    if (text && WrittenInThisPass(n)) return;
    g.Begin(ConstrLevel::Line, n);
    g.ProsynthesisLabels(n);
    if (NodeRefPList* values = n.Conditions) {
        if (values->First()) {
            g.Keyword(u"WHEN", n.When);
            g.Text(u"(");
            bool first = true;
            for (NodeRefPEntry* e = values->First(); e; e = e->Next()) {
                CNode* value = e->GetItem() ? e->GetItem()->Get() : nullptr;
                if (!value) continue;
                if (!first) g.Text(u",");
                first = false;
                g.Son(value);
            }
            g.Text(u")");
        } else {
            g.Keyword(u"OTHERWISE", n.When);
        }
    }
    g.OnText([&](OutText&) {
        if (CNode* unit = LinkTarget(n.Statement))
            g.Son(unit);
        else
            g.Semicolon(n.Semicolon);
    });
    g.End();
}
