// Generators of the file description (its attributes as words in a fixed
// order: usage, function, access, buffering, then the flags) and of the
// format items, and the stream pieces of GET and PUT.
#include "VAZ/Generation/GenStream.h"
#include "VAZ/Generation/GenUntouched.h"
#include "VAZ/Nodes/GeneratedGen.h"

#include <array>

namespace {

// The word of an enumeration value from a table indexed by value (value 0,
// NONE, and values out of the table give none).
template <std::size_t N>
void EnumWord(GenSink& g, const std::array<const char16_t*, N>& words, int value) {
    if (value > 0 && value < int(N)) g.Text(words[value]);
}

bool HoldsANode(CSequence* list) {
    for (NodeRef* entry = list ? list->First() : nullptr; entry; entry = entry->Next())
        if (entry->Get()) return true;
    return false;
}

// KEYWORD ( operand ): the brackets are written even without the operand.
void Clause(GenSink& g, const char16_t* keyword, CNode* operand) {
    g.Text(keyword);
    g.Text(u"(");
    g.Direct(ToCpliExpr(operand));
    g.Text(u")");
}

}  // namespace

void DescribeCpliFileDescr(GenSink& g, CpliFileDescr& n) {
    static constexpr std::array<const char16_t*, 3> usage = {nullptr, u"STREAM", u"RECORD"};
    static constexpr std::array<const char16_t*, 4> function = {nullptr, u"INPUT", u"OUTPUT", u"UPDATE"};
    static constexpr std::array<const char16_t*, 4> access = {nullptr, u"SEQUENTIAL", u"DIRECT", u"TRANSIENT"};
    static constexpr std::array<const char16_t*, 3> buffering = {nullptr, u"BUFFERED", u"UNBUFFERED"};
    g.Begin(ConstrLevel::Phrase, n);
    EnumWord(g, usage, int(n.usage));
    EnumWord(g, function, int(n.function));
    EnumWord(g, access, int(n.access));
    EnumWord(g, buffering, int(n.buffering));
    if (n.backwards) g.Text(u"BACKWARDS");
    if (n.exclusive) g.Text(u"EXCLUSIVE");
    if (n.print) g.Text(u"PRINT");
    if (n.keyed) g.Text(u"KEYED");
    g.End();
}

void DescribeCpliFormatItem(GenSink& g, CpliFormatItem& n) {
    static constexpr std::array<const char16_t*, 13> letters = {u"A", u"B", u"C", u"COLUMN", u"E", u"F", u"G",
                                                               u"LINE", u"P", u"PAGE", u"R", u"SKIP", u"X"};
    const int format = int(n.format);
    if (format >= 0 && format < int(letters.size())) g.Text(letters[format]);
    CSequence* parameters = AsSequence(n.Parameters.Get());
    if (!HoldsANode(parameters)) return;
    // P takes its picture without brackets.
    const bool bracketed = format != CpliFormatItem::fP;
    if (bracketed) g.Text(u"(");
    g.List(parameters, ListItems::ByFamily, Omitted::Skipped);
    if (bracketed) g.Text(u")");
}

void DescribeStreamItems(GenSink& g, CNode* list) {
    CSequence* items = AsSequence(list);
    if (!HoldsANode(items)) return;
    g.Text(u"(");
    g.List(items, ListItems::ByFamily, Omitted::Skipped);
    g.Text(u")");
}

bool WritesFileClause(const CpliPutGet& n) { return n.KeyFile.Present() && !IsEmptyExtentMark(n.KeyFile); }

void DescribeStreamDataForm(GenSink& g, CpliPutGet& n) {
    switch (n.type) {
    case CpliPutGet::stLIST:
        g.Text(u"LIST");
        return DescribeStreamItems(g, n.DataList.Get());
    case CpliPutGet::stEDIT:
        g.Text(u"EDIT");
        DescribeStreamItems(g, n.DataList.Get());
        return DescribeStreamItems(g, n.FormatList.Get());
    case CpliPutGet::stDATA:
        g.Text(u"DATA");
        return DescribeStreamItems(g, n.DataList.Get());
    case CpliPutGet::stSNAP:
        return g.Text(u"SNAP");
    case CpliPutGet::stFLOW:
    case CpliPutGet::stALL:
        if (n.AllOrFlow.Get())
            Clause(g, n.type == CpliPutGet::stFLOW ? u"FLOW" : u"ALL", n.AllOrFlow.Get());
        else
            g.Text(n.type == CpliPutGet::stFLOW ? u"FLOW" : u"ALL");
        return;
    default:
        return;
    }
}

namespace {

// The keyword of the data form (absent for none).
KeyLex DataFormKey(const CpliPutGet& n) {
    switch (n.type) {
    case CpliPutGet::stLIST: return n.KeyList;
    case CpliPutGet::stEDIT: return n.KeyEdit;
    case CpliPutGet::stDATA: return n.GetKeyData();
    case CpliPutGet::stSNAP: return n.GetKeySnap();
    case CpliPutGet::stFLOW:
    case CpliPutGet::stALL: return n.GetKeyAllOrFlow();
    default: return KeyLex();
    }
}

}  // namespace

TrailingOptions::TrailingOptions(GenSink& g, const CpliPutGet& statement) : data_(DataFormKey(statement)) {
    g.OnText([&](OutText& out) { keepsLayout_ = out.Type() != OutText::Plain; });
}

bool TrailingOptions::OnThisSide(const KeyLex& key, bool beforeData) const {
    const bool before = keepsLayout_ && key.Present() && data_.Present() &&
                        key.Start().File() == data_.Start().File() && key.Start() < data_.Start();
    return before == beforeData;
}

namespace {

// GET: STRING and FILE in front of the data; COPY before SKIP whatever
// their order in the source, on the side of the data `TrailingOptions` says.
void DescribeGetOptionsBefore(GenSink& g, CpliGet& n) {
    if (n.GetKeyString().Present()) {
        g.Keyword(u"STRING", n.GetKeyString());
        g.Text(u"(");
        g.Direct(ToCpliExpr(n.StringClause.Get()));
        g.Text(u")");
    }
    if (WritesFileClause(n)) {
        g.Keyword(u"FILE", n.KeyFile);
        g.Text(u"(");
        g.Direct(ToCpliExpr(n.File.Get()));
        g.Text(u")");
    }
}

// KEYWORD [( operand )], the keyword at its position.
void OptionalClause(GenSink& g, const char16_t* keyword, const KeyLex& key, CNode* operand) {
    g.Keyword(keyword, key);
    if (!operand) return;
    g.Text(u"(");
    g.Direct(ToCpliExpr(operand));
    g.Text(u")");
}

// COPY without a file copies to SYSPRINT: the parser makes that file on the
// COPY word, and it is no operand of the source (written, the program read
// back declared SYSPRINT from a use of its own).
CNode* WrittenCopyFile(CpliGet& n) {
    CNode* file = n.CopyClause.Get();
    return file && n.KeyCopy.Present() && file->NodeStart() == n.KeyCopy.Start() ? nullptr : file;
}

void DescribeGetOptionsAfter(GenSink& g, CpliGet& n, const TrailingOptions& side, bool beforeData) {
    if (n.copy && side.OnThisSide(n.KeyCopy, beforeData)) OptionalClause(g, u"COPY", n.KeyCopy, WrittenCopyFile(n));
    if (n.skip && side.OnThisSide(n.KeySkip, beforeData)) OptionalClause(g, u"SKIP", n.KeySkip, n.Skip.Get());
}

}  // namespace

void DescribeCpliGet(GenSink& g, CpliGet& n) {
    CpliPutGet* statement = &n;
    DescribeStreamStatement(g, n, std::span<CpliPutGet* const>(&statement, 1));
}

void DescribeStreamStatement(GenSink& g, CpliStatement& owner, std::span<CpliPutGet* const> statements) {
    CpliPutGet& first = *statements.front();
    auto* put = NodeIf<CpliPut>(&first);
    auto* get = NodeIf<CpliGet>(&first);
    g.Begin(ConstrLevel::Line, owner);
    g.StatementPrefix(owner);
    // The statements of a group start at their pairs: the keyword stands
    // where the source wrote it.
    const char16_t* keyword = put ? u"PUT" : u"GET";
    if (statements.size() > 1)
        g.Keyword(keyword, first.Key);
    else
        g.NodeKeyword(keyword, first);
    if (put) DescribePutOptionsBefore(g, *put);
    if (get) DescribeGetOptionsBefore(g, *get);
    const TrailingOptions side(g, first);
    const auto trailing = [&](bool beforeData) {
        if (put) DescribePutOptionsAfter(g, *put, side, beforeData);
        if (get) DescribeGetOptionsAfter(g, *get, side, beforeData);
    };
    trailing(true);
    DescribeStreamDataForm(g, first);
    for (CpliPutGet* further : statements.subspan(1)) {
        DescribeStreamItems(g, further->DataList.Get());
        DescribeStreamItems(g, further->FormatList.Get());
    }
    trailing(false);
    g.Semicolon(statements.back()->Semicolon);
    g.End();
}

// The parser's statements of one PUT or GET share its keyword; a rules run
// that put other statements in makes the group a group. The options are the
// first statement's: a model saved before holds SKIP, PAGE and LINE on every
// statement of the group, copies of the first's.
std::vector<CpliPutGet*> MadeStreamStatements(CpliDo& group) {
    std::vector<CpliPutGet*> statements;
    CSequence* body = group.Key.Present() ? nullptr : AsSequence(group.Body.Get());
    for (NodeRef* entry = body ? body->First() : nullptr; entry; entry = entry->Next()) {
        CNode* son = entry->Get();
        if (!son || NodeIf<CpliEnd>(son)) continue;
        auto* statement = NodeIf<CpliPutGet>(son);
        if (!statement || statement->type != CpliPutGet::stEDIT ||
            (statement->GetLabelMarks() && statement->GetLabelMarks()->First()))
            return {};
        if (!statements.empty()) {
            const CpliPutGet& first = *statements.front();
            if (statement->Mark() != first.Mark() || !(statement->Key.Start() == first.Key.Start())) return {};
        }
        statements.push_back(statement);
    }
    return statements.size() > 1 ? statements : std::vector<CpliPutGet*>{};
}
