// Generators of the block statements with a heading and a body: the program
// block, PROCEDURE and PACKAGE. A procedure's names, parameters and entry
// options live in its main entry, the first statement of its body.
#include "VAZ/Generation/GenControl.h"
#include "VAZ/Generation/GenUntouched.h"
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

bool IsProcedureOrPackage(const CNode* node) {
    return node &&
           (IsNodeKind(node, CpliProcedure::ClassMark()) || IsNodeKind(node, CpliPackage::ClassMark()));
}

// The main entry, the first statement of the body; none when the body starts
// with another statement (a broken stored tree): the checked cast of the
// node would fail on it.
CpliEntry* MainEntry(CpliProcedure& procedure) {
    CSequence* body = AsSequence(procedure.Body.Get());
    NodeRef* first = body ? body->First() : nullptr;
    return first ? NodeIf<CpliEntry>(first->Get()) : nullptr;
}

CpliEntryConstructor* MainEntryConstructor(CpliEntry* entry) {
    CpliDeclare* declare = entry ? entry->GetEntryDeclare() : nullptr;
    return declare ? NodeIf<CpliEntryConstructor>(declare->TypeConstructor.Get()) : nullptr;
}

// A choice between two words, written when its keyword was.
void Choice(GenSink& g, bool first, const char16_t* yes, const char16_t* no, const KeyLex& key) {
    g.KeywordIfPresent(first ? yes : no, key);
}

// "WORD ( items )" of a package, omitted items left out; written whenever
// the list is set, with or without its keyword.
void NameList(GenSink& g, const char16_t* word, const KeyLex& key, CNode* list) {
    CSequence* items = AsSequence(list);
    if (!items) return;
    g.Keyword(word, key);
    g.Text(u"(");
    g.List(items, ListItems::Exprs, Omitted::Skipped);
    g.Text(u")");
}

// The body, text only: the statements, the main entry writing only its
// comments and the END closing the list.
void Body(GenSink& g, CpliBlock& block) {
    g.OnText([&](OutText&) { DescribeCpliCompound(g, block); });
}

void ProcedureOptions(GenSink& g, CpliProcedure& n, CpliEntryConstructor* c) {
    const bool any = (c && HasEntryOptions(c)) || n.KeyMain.Present() || n.GetKeyNoexecops().Present() ||
                     n.GetKeyReentrant().Present() || n.GetKeyFromalien().Present() ||
                     n.CpliBlock::GetKeyChargraphic().Present() || n.GetKeyInline().Present();
    if (!any) return;
    g.Text(u"OPTIONS");
    g.Text(u"(");
    g.KeywordIfPresent(u"MAIN", n.KeyMain);
    g.KeywordIfPresent(u"NOEXECOPS", n.GetKeyNoexecops());
    g.KeywordIfPresent(u"REENTRANT", n.GetKeyReentrant());
    g.KeywordIfPresent(u"FROMALIEN", n.GetKeyFromalien());
    Choice(g, n.Chargraphic, u"CHARGRAPHIC", u"NOCHARGRAPHIC", n.CpliBlock::GetKeyChargraphic());
    Choice(g, n.Inline, u"INLINE", u"NOINLINE", n.GetKeyInline());
    if (c) {
        g.OnText([&](OutText& out) { GenEntryOptionsText(c, out); });
        g.OnHeader([&](std::u16string& header) {
            header += u' ';
            header += GenEntryOptionsHeader(c).view();
        });
    }
    g.Text(u")");
}

// Whether the source wrote RECURSIVE behind the procedure's OPTIONS: behind
// the first of the options of its own that it wrote.
bool RecursiveAfterOptions(CpliProcedure& n) {
    const KeyLex& recursive = n.GetKeyRecursive();
    if (!recursive.Present()) return false;
    const KeyLex* const options[] = {&n.KeyMain,          &n.GetKeyNoexecops(),
                                     &n.GetKeyReentrant(), &n.GetKeyFromalien(),
                                     &n.CpliBlock::GetKeyChargraphic(), &n.GetKeyInline()};
    for (const KeyLex* option : options)
        if (option->Present() && option->Start().File() == recursive.Start().File())
            return option->Start() < recursive.Start();
    return false;
}

}  // namespace

// Only the procedures and packages of the outermost block are written.
void DescribeCpliProgramBlock(GenSink& g, CpliProgramBlock& n) {
    if (g.Prosynthesis(n)) return;
    CSequence* body = AsSequence(n.Body.Get());
    g.OnText([&](OutText& out) {
        if (!IsEmptySequence(body) && out.Type() != OutText::Plain) out.SetCurrentOffset(DominantColumn(body));
    });
    if (!body) return;
    for (NodeRef* entry = body->First(); entry; entry = entry->Next())
        if (IsProcedureOrPackage(entry->Get())) g.Son(entry->Get());
}

// The main procedure the parser puts around statements that stand outside
// any procedure: they are written back as they stood, without its entry and
// END (a PROCEDURE written around them would be read as a procedure of no
// name, and its entry as one more statement).
void LooseStatements(GenSink& g, CpliProcedure& n) {
    CSequence* body = AsSequence(n.Body.Get());
    if (!body) return;
    for (NodeRef* entry = body->First(); entry; entry = entry->Next())
        if (CNode* statement = entry->Get(); statement && !IsSyntheticNode(statement)) g.Son(statement);
}

namespace {
void ProcedureHeader(GenSink& g, CpliProcedure& n, CpliEntry* main, CpliEntryConstructor* c);
}  // namespace

void DescribeCpliProcedure(GenSink& g, CpliProcedure& n) {
    if (IsSyntheticNode(&n) && g.WritesText()) return LooseStatements(g, n);
    CpliEntry* main = MainEntry(n);
    CpliEntryConstructor* c = MainEntryConstructor(main);
    g.Begin(ConstrLevel::Paragraph, n);
    // A header nobody touched is its source text under a layout-keeping writer.
    bool copied = false;
    g.OnText([&](OutText& out) {
        if (out.Type() == OutText::Plain) return;
        const std::optional<StatementSource> header = SourceOfUntouchedProcedureHeader(n, main);
        copied = header && out.CopySourceHeader(header->start, header->stop);
    });
    if (!copied) ProcedureHeader(g, n, main, c);
    Body(g, n);
    g.End();
}

namespace {

void ProcedureHeader(GenSink& g, CpliProcedure& n, CpliEntry* main, CpliEntryConstructor* c) {
    // The condition prefix is the procedure's, the labels its main entry's.
    g.StatementPrefix(n);
    if (main) {
        // The header has one blank more before the prefix than a statement's.
        g.OnHeader([](std::u16string& header) { header += u' '; });
        g.StatementPrefix(*main);
    }
    // PROC stays PROC: a header written anew (the macro-keeping writer's
    // frames) keeps the source's word.
    g.Keyword(WrittenSpelling(n.Key, u"PROCEDURE", u"PROC"), n.Key);
    CSequence* parameters = main ? AsSequence(main->Parameters.Get()) : nullptr;
    if (LiveCount(parameters) > 0) {
        g.Text(u"(");
        g.List(parameters, ListItems::Exprs, Omitted::Written);
        g.Text(u")");
    }
    // RECURSIVE stands before or after OPTIONS, where the source wrote it.
    const bool recursiveLast = RecursiveAfterOptions(n);
    if (!recursiveLast) g.KeywordIfPresent(u"RECURSIVE", n.GetKeyRecursive());
    ProcedureOptions(g, n, c);
    if (recursiveLast) g.KeywordIfPresent(u"RECURSIVE", n.GetKeyRecursive());
    Choice(g, n.Order, u"ORDER", u"REORDER", n.CpliBlock::GetKeyOrder());
    // Unlike ENTRY, REDUCIBLE comes only with RETURNS.
    if (c && c->Returns.Get()) {
        Choice(g, c->Reducible, u"REDUCIBLE", u"IRREDUCIBLE", c->GetKeyReducible());
        if (c->KeyReturns.Present()) {
            g.Keyword(u"RETURNS", c->KeyReturns);
            g.Text(u"(");
            g.Son(c->Returns.Get());
            g.Text(u")");
        }
    }
    g.Semicolon(n.Semicolon);
}

}  // namespace

namespace {
void PackageHeader(GenSink& g, CpliPackage& n);
}  // namespace

void DescribeCpliPackage(GenSink& g, CpliPackage& n) {
    g.Begin(ConstrLevel::Paragraph, n);
    // A header nobody touched is its source text under a layout-keeping writer.
    bool copied = false;
    g.OnText([&](OutText& out) {
        if (out.Type() == OutText::Plain) return;
        const std::optional<StatementSource> header = SourceOfUntouchedPackageHeader(n);
        copied = header && out.CopySourceHeader(header->start, header->stop);
    });
    if (!copied) PackageHeader(g, n);
    Body(g, n);
    g.End();
}

namespace {

void PackageHeader(GenSink& g, CpliPackage& n) {
    g.StatementPrefix(n);
    g.Keyword(u"PACKAGE", n.Key);
    NameList(g, u"EXPORTS", n.KeyExports, n.Exports.Get());
    NameList(g, u"RESERVES", n.KeyReserves, n.Reserves.Get());
    // The parser keeps CHARGRAPHIC and ORDER in the block's members, as for
    // every block; the package's own members of those names stay unset.
    const KeyLex& chargraphic = n.CpliBlock::GetKeyChargraphic();
    if (n.GetKeyInline().Present() || chargraphic.Present() || n.KeyReentrant.Present()) {
        g.Text(u"OPTIONS");
        g.Text(u"(");
        g.KeywordIfPresent(u"REENTRANT", n.KeyReentrant);
        Choice(g, n.Chargraphic, u"CHARGRAPHIC", u"NOCHARGRAPHIC", chargraphic);
        Choice(g, n.Inline, u"INLINE", u"NOINLINE", n.GetKeyInline());
        g.Text(u")");
    }
    Choice(g, n.Order, u"ORDER", u"REORDER", n.CpliBlock::GetKeyOrder());
    g.Semicolon(n.Semicolon);
}

}  // namespace

// A decision has no PL/I text and an empty header: the frame's comment
// step is all it writes.
void DescribeCpliDecision(GenSink&, CpliDecision&) {}
