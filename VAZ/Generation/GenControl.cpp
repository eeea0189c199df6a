// Generators of the control statements whose text and header differ in
// shape: ENTRY (main entry, options), DO and its written form (the body), IF
// (the units in constructs of their own), EXEC (its kept text) and the label.
#include "VAZ/Generation/GenControl.h"
#include "VAZ/Generation/GenStream.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/GenUntouched.h"
#include "VAZ/Nodes/GeneratedGen.h"

#include "VAZ/Common/Helpers.h"

#include <array>

namespace {

// "NOMAP ( ARG1 , ARG2 )" and its two siblings, when the list exists; the
// word alone for an empty list (NOMAP without arguments).
void NomapList(GenSink& g, const char16_t* word, CNode* list) {
    CSequence* items = AsSequence(list);
    if (!items) return;
    g.Text(word);
    if (items->IsEmpty()) return;
    g.Text(u"(");
    g.List(items, ListItems::Nodes);
    g.Text(u")");
}

const char16_t* LinkageName(int linkage) {
    static constexpr std::array<const char16_t*, 7> names = {u"CDECL",   u"CDECL16", u"FASTCALL16", u"OPTLINK",
                                                             u"PASCAL16", u"STDCALL", u"SYSTEM"};
    return linkage >= 0 && linkage < int(names.size()) ? names[linkage] : nullptr;
}

const char16_t* CallerName(int caller) {
    static constexpr std::array<const char16_t*, 4> names = {u"ASSEMBLER", u"COBOL", u"FORTRAN", u"RPG"};
    return caller >= 0 && caller < int(names.size()) ? names[caller] : nullptr;
}

void DescribeEntryOptions(GenSink& g, CpliEntryConstructor& c) {
    NomapList(g, u"NOMAP", c.Nomap.Get());
    NomapList(g, u"NOMAPIN", c.NomapIn.Get());
    NomapList(g, u"NOMAPOUT", c.NomapOut.Get());
    g.KeywordIfPresent(u"RETCODE", c.GetKeyRetcode());
    g.KeywordIfPresent(u"FETCHABLE", c.GetKeyFetchable());
    g.KeywordIfPresent(c.ByAddr ? u"BYADDR" : u"BYVALUE", c.GetKeyByAddr());
    g.KeywordIfPresent(c.Descriptor ? u"DESCRIPTOR" : u"NODESCRIPTOR", c.GetKeyDescriptor());
    if (c.GetKeyLinkage().Present()) {
        g.Keyword(u"LINKAGE", c.GetKeyLinkage());
        g.Text(u"(");
        if (const char16_t* name = LinkageName(int(c.linkage))) g.Text(name);
        g.Text(u")");
    }
    if (c.GetKeyCaller().Present())
        if (const char16_t* name = CallerName(int(c.caller))) g.Text(name);
    g.KeywordIfPresent(u"INTER", c.GetKeyInter());
}

// The entry constructor of the entry's name, when the entry has a label whose
// declaration has one.
CpliEntryConstructor* EntryConstructor(CpliEntry& entry) {
    CpliDeclare* declare = entry.GetEntryDeclare();
    return declare ? NodeIf<CpliEntryConstructor>(declare->TypeConstructor.Get()) : nullptr;
}

bool IsMainEntry(CpliEntry& entry) {
    auto* procedure = NodeIf<CpliProcedure>(entry.Procedure);
    return procedure && procedure->GetMainEntry() == &entry;
}

}  // namespace

void GenEntryOptionsText(CpliEntryConstructor* constructor, OutText& out) {
    if (constructor) WithTextSink(out, [&](GenSink& g) { DescribeEntryOptions(g, *constructor); });
}

String GenEntryOptionsHeader(CpliEntryConstructor* constructor) {
    if (!constructor) return String();
    return WithHeaderSink([&](GenSink& g) { DescribeEntryOptions(g, *constructor); });
}

void DescribeCpliEntry(GenSink& g, CpliEntry& n) {
    // The PROCEDURE statement stands for its main entry; the header stays whole.
    if (g.TextOmits(IsMainEntry(n))) return;
    if (g.Prosynthesis(n)) return;
    g.Begin(ConstrLevel::Line, n);
    g.StatementPrefix(n);
    g.Text(u"ENTRY");
    CSequence* parameters = AsSequence(n.Parameters.Get());
    if (LiveCount(parameters) > 0) {
        g.Text(u"(");
        g.List(parameters, ListItems::Exprs, Omitted::Skipped);
        g.Text(u")");
    }
    if (CpliEntryConstructor* c = EntryConstructor(n)) {
        if (HasEntryOptions(c)) {
            g.Text(u"OPTIONS");
            g.Text(u"(");
            g.OnHeader([](std::u16string& header) { header += u' '; });
            DescribeEntryOptions(g, *c);
            g.Text(u")");
        }
        g.KeywordIfPresent(c->Reducible ? u"REDUCIBLE" : u"IRREDUCIBLE", c->GetKeyReducible());
        if (c->Returns.Get() && c->KeyReturns.Present()) {
            g.Keyword(u"RETURNS", c->KeyReturns);
            g.Text(u"(");
            g.Son(c->Returns.Get());
            g.Text(u")");
        }
    }
    g.Semicolon(n.Semicolon);
    g.End();
}

namespace {

void WriteEnd(GenSink& g, CpliEnd& n) {
    g.Back();
    g.StatementPrefix(n);
    g.Keyword(u"END", n.kEnd);
    g.Son(n.Label.Get());
    g.Semicolon(n.Semicolon);
}

// A writer's view that takes everything for new text: keywords and tokens
// go out as words, not at their source places, and no source is copied.
// The statements of one source statement that became a group of its own
// stand on that statement's words (one PUT, one ";"): at their places they
// would stand where their pairs stood on the source line, and the words
// they share would be copied once for all of them.
class AnewText final : public OutText {
public:
    explicit AnewText(OutText& out) : OutText(out.Type()), out_(out) {}

    void Out(const String& text, lex&) override { out_.Out(text); }
    void Out(const String& text) override { out_.Out(text); }
    void Out(lex& token) override { out_.Out(token.text); }
    void Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) override {
        out_.Begin(level, start, stop);
    }
    void End() override { out_.End(); }
    void Drop() override { out_.Drop(); }
    void Back() override { out_.Back(); }
    bool Open() override { return out_.Open(); }
    bool Append() override { return out_.Append(); }
    bool Close() override { return out_.Close(); }
    void ForceNewLine() override { out_.ForceNewLine(); }
    void SetUnordered() override { out_.SetUnordered(); }
    void ResetUnordered() override { out_.ResetUnordered(); }
    void GroupBegin(const lex& token) override { out_.GroupBegin(token); }
    void GroupEnd() override { out_.GroupEnd(); }
    void SetCurrentOffset(int column) override { out_.SetCurrentOffset(column); }
    void ResetCurrentOffset() override { out_.ResetCurrentOffset(); }
    void OutString(const String& text) override { out_.OutString(text); }

private:
    OutText& out_;
};

// The body of a group whose DO is written anew: the parser's group of a
// PUT of several EDIT pairs that a rules run put other statements in (a
// call's value computed in front of a pair). Its END stands at the
// statement's ";", where no END of the source closes it: it is written
// under every writer, as its DO is. Its statements stand at the group's
// indent, the parser's PUT or GET statements each written anew as a whole
// statement (`PUT EDIT ('D')(A);`).
void WriteBodyClosedByItsOwnEnd(GenSink& g, CpliDo& n) {
    CSequence* body = AsSequence(n.Body.Get());
    if (!body || !g.WritesText()) return;
    for (NodeRef* entry = body->First(); entry; entry = entry->Next()) {
        CNode* statement = entry->Get();
        if (!statement) continue;
        if (auto* end = NodeIf<CpliEnd>(statement)) {
            WriteEnd(g, *end);
        } else if (NodeIf<CpliPutGet>(statement)) {
            CpliNode* written = RefToCpliNode(entry);
            g.OnText([&](OutText& out) {
                AnewText anew(out);
                GenerateText(*written, anew);
            });
        } else {
            g.Direct(RefToCpliNode(entry));
        }
    }
}

}  // namespace

// "END A;" closes the groups nested in A too: the parser gives each of them
// an END of its own at that END's place. A writer that keeps the source has
// the one END written; the plain writer closes each group.
void DescribeCpliEnd(GenSink& g, CpliEnd& n) {
    if (g.Prosynthesis(n)) return;
    bool closedByOuterEnd = false;
    g.OnText([&](OutText& out) {
        closedByOuterEnd = out.Type() != OutText::Plain && IsSyntheticNode(&n) && !IsUndefinedPosition(n.NodeStart());
    });
    if (g.TextOmits(closedByOuterEnd)) return;
    WriteEnd(g, n);
}

void DescribeCpliDo(GenSink& g, CpliDo& n) {
    if (g.Prosynthesis(n)) return;
    // A PUT or GET of several EDIT pairs comes back as the one statement.
    if (const auto statements = MadeStreamStatements(n); !statements.empty())
        return DescribeStreamStatement(g, n, statements);
    g.Begin(ConstrLevel::Line, n);
    g.StatementPrefix(n);
    g.Keyword(u"DO", n.Key);
    g.Son(n.Header.Get());
    // At its position where the source wrote the DO, so that the comments in
    // front of it stay there (`DO /* c */;`); a group the parser made of one
    // statement (a PUT of several EDIT pairs) has no ";" of its own, and a
    // header a rules run wrote anew (`DO LOOP` for `DO WHILE(F())`) is
    // followed by it as new text, not at the column the old header ended.
    CNode* header = n.Header.Get();
    const bool asWritten = n.Key.Present() && !(header && HoldsKeyWrittenAnew(*header));
    g.Semicolon(asWritten ? KeyLex(n.Semicolon) : KeyLex());
    if (n.Key.Present())
        WriteCompoundBody(g, n, BodyWalk::Direct);
    else
        WriteBodyClosedByItsOwnEnd(g, n);
    g.End();
}

// The DO statement as written, shared by the groups a DO with several
// ranges became: the first of them written in a pass writes it.
void DescribeCpliDoProsynthesis(GenSink& g, CpliDoProsynthesis& n) {
    g.OncePerPass(n, [&] {
        g.Begin(ConstrLevel::Line, n);
        g.ProsynthesisLabels(n);
        g.Keyword(u"DO", n.Key);
        bool first = true;
        for (NodeRefPEntry* e = n.Headers ? n.Headers->First() : nullptr; e; e = e->Next()) {
            CNode* header = e->GetItem() ? e->GetItem()->Get() : nullptr;
            if (!header) continue;
            if (!first) g.Text(u",");
            first = false;
            g.Son(ToCpliNode(header));
        }
        g.Semicolon(KeyLex());
        CSequence* body = AsSequence(n.Body ? n.Body->Get() : nullptr);
        if (!IsEmptySequence(body) && g.WritesText()) {
            bool firstStatement = true;
            for (NodeRef* entry = body->First(); entry; entry = entry->Next()) {
                if (!entry->Get()) continue;
                // The plain writer starts every statement on a line of its
                // own: the blank would end the line before and leave the
                // next statement one column left (its blank rule sees it).
                if (!firstStatement)
                    g.OnText([](OutText& out) {
                        if (out.Type() != OutText::Plain) out.Out(String(u" "));
                    });
                firstStatement = false;
                g.Direct(RefToCpliNode(entry));
            }
        }
        g.End();
    });
}

void DescribeCpliIf(GenSink& g, CpliIf& n) {
    if (g.Prosynthesis(n)) return;
    // Statements the embedded-SQL bridge made are left out when the legacy
    // structure is to be preserved.
    const bool bridged = PLICfg && PLICfg->GetPreserveLegacyStructure() && IsEmbeddedGenerated(&n) &&
                         IsSyntheticNode(&n);
    if (g.TextOmits(bridged)) return;
    g.Begin(ConstrLevel::Line, n);
    g.StatementPrefix(n);
    g.Keyword(u"IF", n.IfKey);
    CNode* condition = n.Condition.Get();
    g.Direct(ToCpliExpr(condition));
    if (!g.WritesText()) return;  // the header ends with the condition
    // THEN stays on the condition's line when it stood there.
    const bool thenOnConditionLine = condition && condition->NodeEnd().Line() == n.ThenKey.Start().Line();
    g.Begin(thenOnConditionLine ? ConstrLevel::Phrase : ConstrLevel::Line, n);
    g.Keyword(u"THEN", n.ThenKey);
    g.Son(n.Then.Get());
    g.End();
    if (n.Else.Get()) {
        g.Begin(ConstrLevel::Line, n);
        g.Keyword(u"ELSE", n.ElseKey);
        g.Son(n.Else.Get());
        g.End();
    }
    g.End();
}

// The embedded statement is written back from the text kept of its body, not
// from the embedded language's nodes.
void DescribeCpliExec(GenSink& g, CpliExec& n) {
    if (g.Prosynthesis(n)) return;
    if (g.TextOmits(IsExecInclude(n))) return;
    g.Begin(ConstrLevel::Line, n);
    g.StatementPrefix(n);
    g.Drop();
    g.Keyword(u"EXEC", n.Exec);
    switch (n.type) {
    case CpliExec::etSQL:
        g.Keyword(u"SQL", n.KeyType);
        break;
    case CpliExec::etCICS:
        g.Keyword(u"CICS", n.KeyType);
        break;
    default:
        // The parser kept the word of any other language in front of the
        // body text: the body writes it back as written.
        break;
    }
    g.OnText([&](OutText& out) { out.OutString(n.BodyText); });
    g.OnHeader([&](std::u16string& header) {
        String body = n.BodyText;
        header += u' ';
        header += body.ReplaceSubstr(u"\n", u"").view();
    });
    g.Semicolon(n.Semicolon);
    g.End();
    g.End();
}

// A label: its declaration's name, the subscript of a label array's element
// as written, and ":". A label without a declaration (a broken stored tree)
// has no name to write: the placeholder stands for it.
void DescribeCpliLabel(GenSink& g, CpliLabel& n) {
    auto* declare = NodeIf<CpliDeclare>(n.Declare.Get());
    if (!declare) return g.Placeholder();
    String name = declare->Repr;
    name.RepairSOSIBalance(false);
    g.Begin(ConstrLevel::Phrase, n);
    g.Keyword(name, declare->Ident);
    if (n.IsSubscripted()) {
        g.Text(u"(");
        g.Text(n.GetSubscript());
        g.Text(u")");
    }
    g.Text(u":");
    g.End();
}
