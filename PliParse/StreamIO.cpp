#include "PliParse/StreamIO.h"

#include "PliParse/Conditions.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Nodes/Nodes.h"

#include <vector>

const char16_t* const StreamOptionWords[kStreamOptionCount] = {
    u"ALL", u"COPY", u"DATA", u"EDIT", u"FILE", u"FLOW", u"LINE", u"LIST", u"PAGE", u"SKIP", u"SNAP", u"STRING",
};

namespace {

constexpr _int256_ kModes = OptionBits({soALL, soDATA, soEDIT, soFLOW, soLIST, soSNAP});
constexpr _int256_ kFileOptions = OptionBits({soCOPY, soFILE, soLINE, soPAGE, soSKIP});

constexpr _int256_ OtherModes(StreamOption mode) { return kModes & ~OptionBits({mode}); }

}  // namespace

const _int256_ StreamOptionConflicts[kStreamOptionCount] = {
    /* ALL    */ OtherModes(soALL),
    /* COPY   */ OptionBits({soSTRING}),
    /* DATA   */ OtherModes(soDATA),
    /* EDIT   */ OtherModes(soEDIT),
    /* FILE   */ OptionBits({soSTRING}),
    /* FLOW   */ OtherModes(soFLOW),
    /* LINE   */ OptionBits({soSTRING}),
    /* LIST   */ OtherModes(soLIST),
    /* PAGE   */ OptionBits({soSTRING}),
    /* SKIP   */ OptionBits({soSTRING}),
    /* SNAP   */ OtherModes(soSNAP),
    /* STRING */ kFileOptions,
};

namespace {

constexpr int kUnexpectedAfterOptions = 5780;
constexpr int kFormatListExpected = 5804;
constexpr int kFormatListNotClosed = 5805;

using ArgumentReader = CNode* (*)(PliParser&);

CNode* ReadExpression(PliParser& parser) { return EatExpression(parser); }
CNode* ReadReference(PliParser& parser) { return EatPrimary(parser); }
CNode* ReadDataList(PliParser& parser) { return EatDataList(parser); }

// The statement whose options an option word ends (it is then the token
// the ";" was expected in place of).
enum class EndsOptionsOf { Neither, Put, Get };

// How each option is written: its statement keyword, its parenthesised
// argument (none for PAGE and SNAP; EDIT reads its pairs itself), and what
// an undeclared argument is declared as.
struct OptionRow {
    int keyword;
    const char* name;
    ArgumentReader argument;
    bool required;
    Attr declaredAs;
    EndsOptionsOf ends;
};

constexpr OptionRow kOptionRows[kStreamOptionCount] = {
    {kwALL, "ALL", ReadExpression, false, aNONE, EndsOptionsOf::Neither},
    {kwCOPY, "COPY", ReadExpression, false, aFILE, EndsOptionsOf::Put},
    {kwDATA, "DATA", ReadDataList, false, aNONE, EndsOptionsOf::Neither},
    {kwEDIT, "EDIT", nullptr, true, aNONE, EndsOptionsOf::Neither},
    {kwFILE, "FILE", ReadReference, true, aFILE, EndsOptionsOf::Neither},
    {kwFLOW, "FLOW", ReadExpression, false, aNONE, EndsOptionsOf::Neither},
    {kwLINE, "LINE", ReadExpression, false, aNONE, EndsOptionsOf::Get},
    {kwLIST, "LIST", ReadDataList, false, aNONE, EndsOptionsOf::Neither},
    {kwPAGE, "PAGE", nullptr, false, aNONE, EndsOptionsOf::Get},
    {kwSKIP, "SKIP", ReadExpression, false, aNONE, EndsOptionsOf::Neither},
    {kwSNAP, "SNAP", nullptr, false, aNONE, EndsOptionsOf::Neither},
    {kwSTRING, "STRING", ReadExpression, false, aNONE, EndsOptionsOf::Neither},
};

constexpr EndsOptionsOf Ending(StreamStatement statement) {
    return statement == StreamStatement::Put ? EndsOptionsOf::Put : EndsOptionsOf::Get;
}

constexpr const char* NameOf(StreamStatement statement) { return statement == StreamStatement::Put ? "PUT" : "GET"; }

// The option number of an option word, kStreamOptionCount for any other token.
int OptionOf(const lex& token) {
    const int keyword = StatementKeyword(token);
    for (int option = 0; option < kStreamOptionCount; ++option)
        if (kOptionRows[option].keyword == keyword) return option;
    return kStreamOptionCount;
}

// One data list and format list of EDIT. `word` is the EDIT token, or the
// "(" of a further pair.
bool EatEditPair(PliParser& parser, OptionSet& set, StreamOptions& result, const lex& word, bool bare) {
    if (!bare) {
        result.key[soEDIT] = MarkOf(word);
        // A further EDIT word adds pairs; the first one is checked against the
        // options before it, DATA with its list included.
        if (result.pairs.empty()) set.Add(soEDIT, word.start);
    }
    CSequence* data = EatParenthesisedList(parser, EatDataList, "EDIT");
    if (!data) return false;
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        SyntaxError(open.start, kFormatListExpected, open.text);
        return false;
    }
    CSequence* format = EatFormatList(parser);
    if (!format) return false;
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kFormatListNotClosed, close.text);
        return false;
    }
    result.pairs.push_back({data, format});
    return true;
}

// One option and its argument; false after a message when the argument fails.
bool EatOption(PliParser& parser, OptionSet& set, StreamOptions& result, int option, const lex& word, bool bare) {
    if (option == soEDIT) return EatEditPair(parser, set, result, word, bare);
    set.Add(option, word.start);
    if (!bare) result.key[option] = MarkOf(word);
    const OptionRow& row = kOptionRows[option];
    if (!row.argument) return true;
    CNode* argument = nullptr;
    if (row.required || parser.PeekKind() == ltLParen) {
        argument = EatParenthesisedList(parser, row.argument, row.name);
        if (!argument) return false;
        if (row.declaredAs != aNONE) RegisterContextualUse(argument, {row.declaredAs});
    }
    result.argument[option] = argument;
    return true;
}

// A standard stream file the statement names without writing it.
CpliIdentifier* StandardFile(const char16_t* name, const FileCoordinate& start, const FileCoordinate& stop,
                             std::initializer_list<Attr> attributes, const Pos* at) {
    auto* file = new CpliIdentifier(String(name));
    file->SetNodeStart(start);
    file->SetNodeEnd(stop);
    RegisterContextualUse(file, attributes, at);
    return file;
}

// COPY without a file copies to SYSPRINT; the file stands on the COPY word.
void MakeCopyFile(StreamOptions& result) {
    const KeyLex& copy = result.key[soCOPY];
    const Pos at(copy.Start());
    result.argument[soCOPY] =
        StandardFile(u"SYSPRINT", copy.Start(), copy.Stop(), {aFILE, aSTREAM, aOUTPUT, aEXTERNAL}, &at);
}

// Neither FILE nor STRING: PUT writes SYSPRINT, GET reads SYSIN. The file
// stands at an empty position in front of the ";".
void MakeStatementFile(StreamOptions& result, StreamStatement statement) {
    lex at = result.end;
    at.MakeFictive();
    const bool put = statement == StreamStatement::Put;
    result.argument[soFILE] = StandardFile(put ? u"SYSPRINT" : u"SYSIN", at.start.ToFC(), at.stop.ToFC(),
                                           {aFILE, aSTREAM, put ? aOUTPUT : aINPUT, aEXTERNAL}, nullptr);
    result.key[soFILE] = MarkOf(at);
    result.key[soFILE].SetChanged(true);
    result.defaultFile = true;
}

// The transmission modes, the first one given deciding.
struct ModeRow {
    StreamOption option;
    CpliPutGet::StreamType type;
    KeyAccess<CpliPutGet> key;
};

constexpr ModeRow kModeOrder[] = {
    {soFLOW, CpliPutGet::stFLOW, &KeyOf<CpliPutGet, &CpliPutGet::EditKeyAllOrFlow>},
    {soALL, CpliPutGet::stALL, &KeyOf<CpliPutGet, &CpliPutGet::EditKeyAllOrFlow>},
    {soLIST, CpliPutGet::stLIST, &KeyOf<CpliPutGet, &CpliPutGet::KeyList>},
    {soDATA, CpliPutGet::stDATA, &KeyOf<CpliPutGet, &CpliPutGet::EditKeyData>},
    {soEDIT, CpliPutGet::stEDIT, &KeyOf<CpliPutGet, &CpliPutGet::KeyEdit>},
    {soSNAP, CpliPutGet::stSNAP, &KeyOf<CpliPutGet, &CpliPutGet::EditKeySnap>},
};

void FillMode(CpliPutGet* node, const OptionSet& set, const StreamOptions& options) {
    for (const ModeRow& mode : kModeOrder) {
        if (!set.Has(mode.option)) continue;
        node->type = mode.type;
        mode.key(*node) = options.key[mode.option];
        switch (mode.option) {
            case soFLOW:
            case soALL: node->SetAllOrFlow(options.argument[mode.option]); break;
            case soLIST:
            case soDATA: node->SetDataList(options.argument[mode.option]); break;
            case soEDIT:
                node->SetDataList(options.pairs.back().data);
                node->SetFormatList(options.pairs.back().format);
                break;
            default: break;
        }
        return;
    }
    node->type = CpliPutGet::stNONE;
}

}  // namespace

void DropPositioning(CpliPutGet& statement) {
    statement.skip = false;
    statement.KeySkip = KeyLex();
    statement.SetSkip(nullptr);
    if (auto* put = NodeIf<CpliPut>(&statement)) {
        put->page = false;
        put->SetKeyPage(KeyLex());
        put->SetKeyLine(KeyLex());
        put->SetLine(nullptr);
    }
}

namespace {

// The token ids of every keyword mark below a node, in walk order.
class ReadTokenIds final : public Iter {
public:
    void Visit(KeyLex& key) override { ids.push_back(key.Id()); }
    std::vector<int> ids;
};

// Gives the marks below a node the ids read from another, in walk order.
class WriteTokenIds final : public Iter {
public:
    explicit WriteTokenIds(const std::vector<int>& ids) : ids_(ids) {}
    void Visit(KeyLex& key) override {
        if (next_ < ids_.size()) key.SetId(ids_[next_++]);
    }

private:
    const std::vector<int>& ids_;
    std::size_t next_ = 0;
};

// A copy forgets the tokens its keywords stand on (what a rules run copies
// is new text); the statements of one source statement stand on its words,
// so a copy keeps them: a layout-keeping writer copies an untouched group as
// written, in a rules run too, where a keyword cut from its token is a change.
CpliPutGet* CopyOnTheSameWords(CpliPutGet* node) {
    auto* copy = static_cast<CpliPutGet*>(node->Copy());
    ReadTokenIds source, copied;
    IterateKey(node, source);
    IterateKey(copy, copied);
    // The same marks in the same order, or the copy is left as it is.
    if (copied.ids.size() != source.ids.size()) return copy;
    WriteTokenIds keep(source.ids);
    IterateKey(copy, keep);
    return copy;
}

// A statement with several EDIT pairs becomes a group of one statement per
// pair, each spanning its own pair; the last statement is `node` itself.
// SKIP, PAGE and LINE act once, before the first item: only the first
// statement holds them (`PUT SKIP EDIT('A')(A) ('B')(A);` writes AB on one
// line). FILE, STRING and COPY say where each statement's items go: every
// statement holds them.
CpliDo* SplitEditPairs(CpliPutGet* node, const std::vector<EditPair>& pairs) {
    auto* body = new CSequence();
    // The copies are made before the node takes its own pair.
    node->SetDataList(nullptr);
    node->SetFormatList(nullptr);
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        auto* copy = CopyOnTheSameWords(node);
        // The later statements are copies of the node without them.
        if (i == 0) DropPositioning(*node);
        copy->SetDataList(pairs[i].data);
        copy->SetFormatList(pairs[i].format);
        CopyStart(copy, static_cast<const CpliExpr*>(pairs[i].data->First()->Get()));
        CopyEnd(copy, static_cast<const CpliExpr*>(pairs[i].format->Last()->Get()));
        body->AddNext(copy);
    }
    node->SetDataList(pairs.back().data);
    node->SetFormatList(pairs.back().format);
    CopyStart(node, static_cast<const CpliExpr*>(pairs.back().data->First()->Get()));
    body->AddNext(node);
    // The group's END stands for the statement's end.
    auto* end = new CpliEnd();
    end->SetNodeStart(node->NodeEnd());
    end->SetNodeEnd(node->NodeEnd());
    body->AddNext(end);
    auto* group = new CpliDo();
    group->SetBody(body);
    return group;
}

// What PUT and GET share once their own options are in the node.
CpliStatement* CompleteStatement(CpliPutGet* node, const OptionSet& set, const StreamOptions& options,
                                 const lex& keyword) {
    FillPutGet(node, set, options);
    node->Key = MarkOf(keyword);
    node->Semicolon = MarkOf(options.end);
    EndAt(node, options.end);
    if (set.Has(soEDIT) && options.pairs.size() > 1) return SplitEditPairs(node, options.pairs);
    return node;
}

}  // namespace

std::optional<StreamOptions> EatStreamOptions(PliParser& parser, OptionSet& set, StreamStatement statement) {
    StreamOptions result;
    int previous = kStreamOptionCount;
    lex token;
    for (;;) {
        token = parser.Next();
        // A bare "(" continues EDIT's pairs, or else is a list for LIST.
        const bool bare = token.kind == ltLParen;
        int option = kStreamOptionCount;
        if (bare) {
            parser.Unget(token);
            option = previous == soEDIT ? soEDIT : soLIST;
        } else {
            option = OptionOf(token);
        }
        if (option == kStreamOptionCount) break;
        if (!EatOption(parser, set, result, option, token, bare)) return std::nullopt;
        previous = option;
        if (kOptionRows[option].ends == Ending(statement)) break;
    }
    if (token.kind != ltSemicolon) {
        SyntaxError(token.start, kUnexpectedAfterOptions, NameOf(statement), token.text);
        return std::nullopt;
    }
    result.end = std::move(token);
    if (set.Has(soCOPY) && !result.argument[soCOPY]) MakeCopyFile(result);
    if (!set.Has(soFILE) && !set.Has(soSTRING)) MakeStatementFile(result, statement);
    return result;
}

void FillPutGet(CpliPutGet* node, const OptionSet& set, const StreamOptions& options) {
    FillMode(node, set, options);
    if (set.Has(soSKIP)) {
        node->KeySkip = options.key[soSKIP];
        node->skip = true;
        node->SetSkip(options.argument[soSKIP]);
    }
    if (set.Has(soFILE) || options.defaultFile) {
        node->KeyFile = options.key[soFILE];
        node->SetFile(options.argument[soFILE]);
    }
    if (set.Has(soSTRING)) {
        node->SetKeyString(options.key[soSTRING]);
        node->SetStringClause(options.argument[soSTRING]);
    }
}

CpliStatement* EatPut(PliParser& parser, const lex& keyword) {
    OptionSet set(StreamOptionConflicts, StreamOptionWords, kStreamOptionCount);
    const std::optional<StreamOptions> options = EatStreamOptions(parser, set, StreamStatement::Put);
    if (!options) return nullptr;
    auto* put = new CpliPut();
    if (set.Has(soPAGE)) {
        put->SetKeyPage(options->key[soPAGE]);
        put->page = true;
    }
    if (set.Has(soLINE)) {
        put->SetKeyLine(options->key[soLINE]);
        put->SetLine(options->argument[soLINE]);
    }
    return CompleteStatement(put, set, *options, keyword);
}

CpliStatement* EatGet(PliParser& parser, const lex& keyword) {
    OptionSet set(StreamOptionConflicts, StreamOptionWords, kStreamOptionCount);
    const std::optional<StreamOptions> options = EatStreamOptions(parser, set, StreamStatement::Get);
    if (!options) return nullptr;
    auto* get = new CpliGet();
    if (set.Has(soCOPY)) {
        get->KeyCopy = options->key[soCOPY];
        get->copy = true;
        get->SetCopyClause(options->argument[soCOPY]);
    }
    return CompleteStatement(get, set, *options, keyword);
}
