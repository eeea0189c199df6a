/*
 * Parses the PL/I record I/O statements into syntax nodes, driven by tables. Each parser except
 * the FLUSH one hands its statement's row to a shared option loop, which reads options up to the
 * first token that is no option word, collects arguments and word marks by option number, and
 * fails unless that token is ";" and FILE was given. The parser then makes its own extra checks
 * and copies the collected options into a node through a table of setters. Option numbers are the
 * common index of every table, so the tables and the enum must change together.
 */
#include "PliParse/RecordIO.h"

#include "PliParse/Conditions.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "VAZ/Nodes/Nodes.h"

#include <array>

// Indexed by option number, so the order has to stay that of RecordOption. EatOptionsOf hands this
// list to the OptionSet.
const char16_t* const RecordOptionWords[kRecordOptionCount] = {
    u"EVENT", u"FILE", u"FROM", u"IGNORE", u"INTO", u"KEY", u"KEYFROM", u"KEYTO", u"NOLOCK", u"SET",
};

namespace {

// Also used by EatFlush, which does not go through the shared option loop.
constexpr int kUnexpectedAfterOptions = 5780;
constexpr int kFileMissing = 5781;
constexpr int kOptionNotAccepted = 5782;
constexpr int kNolockWithoutKey = 5783;
constexpr int kWriteWithoutFrom = 5784;
constexpr int kUnlockWithoutKey = 5785;
constexpr int kFlushWithoutFile = 5933;

using ArgumentReader = CpliExpr* (*)(PliParser&);

// How each option is written: its statement keyword, its argument (none for
// NOLOCK) and what the argument is declared as when it is not declared.
struct OptionRow {
    int keyword;
    const char* name;
    // Null means the option takes no argument; the option loop then sets the nolock flag instead
    // of storing an expression.
    ArgumentReader argument;
    // With aNONE nothing is registered for the argument, as for FROM or INTO.
    Attr declaredAs;
};

// A row's position is its option number: the lookup below stores positions, and the option loop
// uses them to index the results. A new option needs its row at the same place here, in the enum,
// in the word list and in the conflict tables.
constexpr OptionRow kOptionRows[kRecordOptionCount] = {
    {kwEVENT, "EVENT", EatPrimary, aEVENT},
    {kwFILE, "FILE", EatPrimary, aFILE},
    {kwFROM, "FROM", EatPrimary, aNONE},
    {kwIGNORE, "IGNORE", EatExpression, aNONE},
    {kwINTO, "INTO", EatPrimary, aNONE},
    {kwKEY, "KEY", EatExpression, aNONE},
    {kwKEYFROM, "KEYFROM", EatExpression, aNONE},
    {kwKEYTO, "KEYTO", EatPrimary, aNONE},
    {kwNOLOCK, "NOLOCK", nullptr, aNONE},
    {kwSET, "SET", EatPrimary, aPOINTER},
};

// Option numbers by statement keyword code; kRecordOptionCount for the
// words that are no record option (kwNone included).
constexpr std::array<int, kwNone + 1> kOptionOfKeyword = [] {
    std::array<int, kwNone + 1> options{};
    // Needed before the loop: the array starts as zeros, and 0 is roEVENT, so without the fill
    // every word that is no option would be read as EVENT.
    options.fill(kRecordOptionCount);
    for (int option = 0; option < kRecordOptionCount; ++option) options[kOptionRows[option].keyword] = option;
    return options;
}();

int OptionOf(const lex& token) { return kOptionOfKeyword[StatementKeyword(token)]; }

// Which options each statement takes, and which of them exclude earlier ones.
struct StatementRow {
    const char* name;
    // One bit per option number. A word outside this set gets a message but does not stop the loop
    // by itself.
    _int256_ accepted;
    // Points to a table of kRecordOptionCount rows, one for each option number, even when the
    // statement has no exclusions.
    const _int256_* conflicts;
};

constexpr _int256_ kNoConflicts[kRecordOptionCount] = {};

// Indexed by option number. Not symmetric: only the row of the option being
// added is looked at.
constexpr _int256_ kReadConflicts[kRecordOptionCount] = {
    /* EVENT   */ OptionBits({roSET}),
    /* FILE    */ {},
    /* FROM    */ {},
    /* IGNORE  */ OptionBits({roINTO, roNOLOCK, roSET}),
    /* INTO    */ OptionBits({roIGNORE, roSET}),
    /* KEY     */ OptionBits({roIGNORE, roKEYTO}),
    /* KEYFROM */ {},
    /* KEYTO   */ OptionBits({roIGNORE, roKEY}),
    /* NOLOCK  */ OptionBits({roIGNORE, roKEYTO, roSET}),
    /* SET     */ OptionBits({roEVENT, roIGNORE, roINTO, roNOLOCK}),
};

// Only KEYFROM and KEYTO exclude each other, and both rows say so, which makes the order in the
// source irrelevant.
constexpr _int256_ kWriteConflicts[kRecordOptionCount] = {
    /* EVENT   */ {},
    /* FILE    */ {},
    /* FROM    */ {},
    /* IGNORE  */ {},
    /* INTO    */ {},
    /* KEY     */ {},
    /* KEYFROM */ OptionBits({roKEYTO}),
    /* KEYTO   */ OptionBits({roKEYFROM}),
    /* NOLOCK  */ {},
    /* SET     */ {},
};

// FILE has to be in the accepted set of every statement read this way, since EatRecordOptions
// fails without it whatever the statement.
constexpr StatementRow kRead{
    "READ", OptionBits({roEVENT, roFILE, roIGNORE, roINTO, roKEY, roKEYTO, roNOLOCK, roSET}), kReadConflicts};
constexpr StatementRow kWrite{"WRITE", OptionBits({roEVENT, roFILE, roFROM, roKEYFROM, roKEYTO}), kWriteConflicts};
constexpr StatementRow kRewrite{"REWRITE", OptionBits({roEVENT, roFILE, roFROM, roKEY}), kNoConflicts};
constexpr StatementRow kLocate{"LOCATE", OptionBits({roFILE, roKEYFROM, roSET}), kNoConflicts};
constexpr StatementRow kDelete{"DELETE", OptionBits({roEVENT, roFILE, roKEY}), kNoConflicts};
constexpr StatementRow kUnlock{"UNLOCK", OptionBits({roFILE, roKEY}), kNoConflicts};

std::optional<RecordOptions> EatOptionsOf(PliParser& parser, const StatementRow& statement, const lex& keyword) {
    // A new set for each statement, so duplicates and conflicts are judged within one statement
    // only.
    OptionSet options(statement.conflicts, RecordOptionWords, kRecordOptionCount);
    return EatRecordOptions(parser, options, statement.accepted, statement.name, keyword);
}

// One option of the node: the son's setter and the option word's mark.
template <class Node>
struct Field {
    RecordOption option;
    void (Node::*set)(CNode*);
    // Gives access to the node's place for the option word's mark, so that MakeNode can assign it
    // the same way for every node type.
    KeyAccess<Node> key;
};

// Builds the node from the options that were given, calling setters in the order of the table and
// not of the source. An option without a row in `fields` is dropped silently, so each accepted
// option that has an argument needs one.
template <class Node, std::size_t N>
Node* MakeNode(const RecordOptions& options, const Field<Node> (&fields)[N], bool markSemicolon) {
    auto* node = new Node();
    for (const Field<Node>& field : fields) {
        // An absent option leaves both the son and its key mark as the constructor made them.
        if (!options.Has(field.option)) continue;
        (node->*field.set)(options.argument[field.option]);
        field.key(*node) = options.key[field.option];
    }
    EndAt(node, options.end);
    if (markSemicolon) node->Semicolon = MarkOf(options.end);
    return node;
}

}  // namespace

std::optional<RecordOptions> EatRecordOptions(PliParser& parser, OptionSet& options, const _int256_& accepted,
                                              const char* name, const lex& keyword) {
    RecordOptions result;
    // Declared outside the loop because the token that ends the options is still needed for the
    // ";" check and becomes result.end.
    lex token = parser.Next();
    for (;; token = parser.Next()) {
        const int option = OptionOf(token);
        if (option == kRecordOptionCount) break;
        // In "WRITE FILE(F) FROM(X) NOLOCK;" the refused NOLOCK has no argument, so the loop goes
        // on to the ";" and a result is still returned. In "DELETE FILE(F) INTO(X);" the "(" after
        // INTO ends the loop, and the statement fails with a second message.
        if (!accepted.Is(option)) {
            // Its argument, if any, is left: the "(" then ends the options.
            SyntaxError(token.start, kOptionNotAccepted, token.text, name);
            continue;
        }
        options.Add(option, token.start);
        result.key[option] = MarkOf(token);
        const OptionRow& row = kOptionRows[option];
        if (!row.argument) {
            result.nolock = true;
            continue;
        }
        // A failed argument ends the reading at once, so neither the ";" check nor the FILE check
        // is made.
        CpliExpr* argument = EatParenthesisedList(parser, row.argument, row.name);
        if (!argument) return std::nullopt;
        result.argument[option] = argument;
        // The use in the option gives the attribute: FILE(F) registers F with aFILE, SET(P)
        // registers P with aPOINTER.
        if (row.declaredAs != aNONE) RegisterContextualUse(argument, {row.declaredAs});
    }
    // Both checks run before returning, so "READ INTO(X) Y" reports the unexpected Y as well as
    // the missing FILE.
    bool failed = false;
    if (token.kind != ltSemicolon) {
        SyntaxError(token.start, kUnexpectedAfterOptions, name, token.text);
        failed = true;
    }
    // Reported at the statement keyword, since there is no option word to point to.
    if (!result.Has(roFILE)) {
        SyntaxError(keyword.start, kFileMissing, AttrRepr(aFILE), name);
        failed = true;
    }
    if (failed) return std::nullopt;
    result.end = std::move(token);
    return result;
}

CpliStatement* EatRead(PliParser& parser, const lex& keyword) {
    // NOLOCK has no row because it has no argument: Has(roNOLOCK) is never true, and the flag is
    // copied separately below.
    static constexpr Field<CpliRead> fields[] = {
        {roEVENT, &CpliRead::SetEvent, &KeyOf<CpliRead, &CpliRead::EditKeyEvent>},
        {roFILE, &CpliRead::SetFile, &KeyOf<CpliRead, &CpliRead::KeyFile>},
        {roKEY, &CpliRead::SetKey, &KeyOf<CpliRead, &CpliRead::EditKeyKey>},
        {roKEYTO, &CpliRead::SetKeyto, &KeyOf<CpliRead, &CpliRead::EditKeyKeyto>},
        {roINTO, &CpliRead::SetInto, &KeyOf<CpliRead, &CpliRead::KeyInto>},
        {roIGNORE, &CpliRead::SetIgnore, &KeyOf<CpliRead, &CpliRead::EditKeyIgnore>},
        {roSET, &CpliRead::SetSet, &KeyOf<CpliRead, &CpliRead::EditKeySet>},
    };
    const std::optional<RecordOptions> options = EatOptionsOf(parser, kRead, keyword);
    if (!options) return nullptr;
    // Only a message: the node is still built, with nolock set and no key.
    if (options->nolock && !options->Has(roKEY)) SyntaxError(keyword.start, kNolockWithoutKey);
    CpliRead* read = MakeNode(*options, fields, true);
    read->nolock = options->nolock;
    return read;
}

CpliStatement* EatWrite(PliParser& parser, const lex& keyword) {
    static constexpr Field<CpliWrite> fields[] = {
        {roEVENT, &CpliWrite::SetEvent, &KeyOf<CpliWrite, &CpliWrite::EditKeyEvent>},
        {roFILE, &CpliWrite::SetFile, &KeyOf<CpliWrite, &CpliWrite::KeyFile>},
        {roFROM, &CpliWrite::SetFrom, &KeyOf<CpliWrite, &CpliWrite::KeyFrom>},
        {roKEYTO, &CpliWrite::SetKeyto, &KeyOf<CpliWrite, &CpliWrite::EditKeyKeyto>},
        {roKEYFROM, &CpliWrite::SetKeyfrom, &KeyOf<CpliWrite, &CpliWrite::EditKeyKeyfrom>},
    };
    const std::optional<RecordOptions> options = EatOptionsOf(parser, kWrite, keyword);
    if (!options) return nullptr;
    // Like NOLOCK without KEY in READ, this does not reject the statement; the node is returned
    // without a FROM son.
    if (!options->Has(roFROM)) SyntaxError(keyword.start, kWriteWithoutFrom);
    return MakeNode(*options, fields, true);
}

// FROM and KEY are both optional here: "REWRITE FILE(F);" gives a node without a message.
CpliStatement* EatRewrite(PliParser& parser, const lex& keyword) {
    static constexpr Field<CpliRewrite> fields[] = {
        {roEVENT, &CpliRewrite::SetEvent, &KeyOf<CpliRewrite, &CpliRewrite::EditKeyEvent>},
        {roFILE, &CpliRewrite::SetFile, &KeyOf<CpliRewrite, &CpliRewrite::KeyFile>},
        {roKEY, &CpliRewrite::SetKey, &KeyOf<CpliRewrite, &CpliRewrite::EditKeyKey>},
        {roFROM, &CpliRewrite::SetFrom, &KeyOf<CpliRewrite, &CpliRewrite::KeyFrom>},
    };
    const std::optional<RecordOptions> options = EatOptionsOf(parser, kRewrite, keyword);
    return options ? MakeNode(*options, fields, true) : nullptr;
}

CpliStatement* EatLocate(PliParser& parser, const lex& keyword) {
    static constexpr Field<CpliLocate> fields[] = {
        {roSET, &CpliLocate::SetSet, &KeyOf<CpliLocate, &CpliLocate::KeySet>},
        {roFILE, &CpliLocate::SetFile, &KeyOf<CpliLocate, &CpliLocate::KeyFile>},
        {roKEYFROM, &CpliLocate::SetKeyfrom, &KeyOf<CpliLocate, &CpliLocate::KeyKeyfrom>},
    };
    // The based variable stands between the keyword and the options, so it has to be read before
    // the option loop starts.
    CpliExpr* based = EatExpressionAlias(parser);
    if (!based) return nullptr;
    const std::optional<RecordOptions> options = EatOptionsOf(parser, kLocate, keyword);
    if (!options) return nullptr;
    // With false the node's Semicolon mark is not set, though its end is still taken from the ";".
    CpliLocate* locate = MakeNode(*options, fields, false);
    locate->SetBasedVar(based);
    return locate;
}

// KEY may be left out without a message, unlike in UNLOCK.
CpliStatement* EatDelete(PliParser& parser, const lex& keyword) {
    static constexpr Field<CpliDelete> fields[] = {
        {roEVENT, &CpliDelete::SetEvent, &KeyOf<CpliDelete, &CpliDelete::KeyEvent>},
        {roFILE, &CpliDelete::SetFile, &KeyOf<CpliDelete, &CpliDelete::KeyFile>},
        {roKEY, &CpliDelete::SetKey, &KeyOf<CpliDelete, &CpliDelete::KeyKey>},
    };
    const std::optional<RecordOptions> options = EatOptionsOf(parser, kDelete, keyword);
    return options ? MakeNode(*options, fields, true) : nullptr;
}

CpliStatement* EatUnlock(PliParser& parser, const lex& keyword) {
    static constexpr Field<CpliUnlock> fields[] = {
        {roFILE, &CpliUnlock::SetFile, &KeyOf<CpliUnlock, &CpliUnlock::KeyFile>},
        {roKEY, &CpliUnlock::SetKey, &KeyOf<CpliUnlock, &CpliUnlock::KeyKey>},
    };
    const std::optional<RecordOptions> options = EatOptionsOf(parser, kUnlock, keyword);
    if (!options) return nullptr;
    // "UNLOCK FILE(F);" gets this message and still yields a node holding just the file.
    if (!options->Has(roKEY)) SyntaxError(keyword.start, kUnlockWithoutKey);
    return MakeNode(*options, fields, true);
}

CpliStatement* EatFlush(PliParser& parser, const lex&) {
    // FLUSH takes FILE only, spelled out in full.
    static const String file("FILE");
    const lex word = parser.Next();
    // Compares the text itself and not the keyword code, so no other spelling that might map to
    // kwFILE is taken.
    if (word.text != file) {
        SyntaxError(word.start, kFlushWithoutFile, word.text);
        return nullptr;
    }
    // This reader also takes "*", which the FILE option of the other statements, read with
    // EatPrimary, does not ask for.
    CpliExpr* reference = EatParenthesisedList(parser, EatExpressionOrAsterisk, "FILE");
    const lex end = parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, kUnexpectedAfterOptions, "FLUSH", end.text);
        return nullptr;
    }
    // Tested only after the ";" check, so a failed argument does not keep the next token from
    // being read and checked.
    if (!reference) return nullptr;
    auto* flush = new CpliFlush();
    flush->SetFile(reference);
    return flush;
}
