#include "PliParse/Conditions.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "PliParse/Statements.h"
#include "VAZ/Nodes/ConditionNames.h"
#include "VAZ/Nodes/Nodes.h"

#include <array>
#include <string_view>

namespace {

// What follows a condition name.
enum class Argument {
    None,
    ReferenceList,  // CHECK: an optional "(" reference, ... ")"
    ConditionName,  // CONDITION: "(" name ")"
    File,           // "(" file ")"; ENDFILE and ENDPAGE may leave it out
    NoneAttention,  // ATTENTION takes none either
};

struct ConditionRow {
    const char16_t* name;
    Argument argument;
};

// Indexed by CpliCondition::ConditionType; the names in alphabetical order.
constexpr ConditionRow kConditions[] = {
    {u"ANYCONDITION", Argument::None},
    {u"AREA", Argument::None},
    {u"ATTENTION", Argument::NoneAttention},
    {u"CHECK", Argument::ReferenceList},
    {u"CONDITION", Argument::ConditionName},
    {u"CONVERSION", Argument::None},
    {u"ENDFILE", Argument::File},
    {u"ENDPAGE", Argument::File},
    {u"ERROR", Argument::None},
    {u"FINISH", Argument::None},
    {u"FIXEDOVERFLOW", Argument::None},
    {u"INVALIDOP", Argument::None},
    {u"KEY", Argument::File},
    {u"NAME", Argument::File},
    {u"OVERFLOW", Argument::None},
    {u"PENDING", Argument::File},
    {u"RECORD", Argument::File},
    {u"SIZE", Argument::None},
    {u"STORAGE", Argument::None},
    {u"STRINGRANGE", Argument::None},
    {u"STRINGSIZE", Argument::None},
    {u"SUBSCRIPTRANGE", Argument::None},
    {u"TRANSMIT", Argument::File},
    {u"UNDEFINEDFILE", Argument::File},
    {u"UNDERFLOW", Argument::None},
    {u"ZERODIVIDE", Argument::None},
};
constexpr int kConditionCount = int(std::size(kConditions));
static_assert(kConditionCount == CpliCondition::ctUNKNOWN);
constexpr int kNegated = CpliCondition::ctNOANYCONDITION;  // type of NO + name = type + this

template <const char16_t* ConditionRow::*Field>
constexpr std::array<const char16_t*, kConditionCount> Column() {
    std::array<const char16_t*, kConditionCount> column{};
    for (int i = 0; i < kConditionCount; ++i) column[std::size_t(i)] = kConditions[i].*Field;
    return column;
}
constexpr auto kNames = Column<&ConditionRow::name>();

constexpr bool InOrder(const std::array<const char16_t*, kConditionCount>& names) {
    for (int i = 1; i < kConditionCount; ++i)
        if (std::u16string_view(names[std::size_t(i - 1)]) >= names[std::size_t(i)]) return false;
    return true;
}
static_assert(InOrder(kNames), "the names are searched by bisection");

// The condition type of a full or abbreviated name, kConditionCount if none.
// The model's short forms are not in order: searched linearly.
int FindCondition(const String& word) {
    const int type = LookupKeyword(word, kNames.data(), kConditionCount);
    return type != kConditionCount ? type : FindKeyword(word.c_str(), ConditionShortNames(), kConditionCount);
}

// CHECK [(reference, ...)]
CpliCondition* EatCheckArgument(PliParser& parser, CpliCondition* check) {
    if (parser.PeekKind() != ltLParen) return check;
    parser.SkipToken();
    check->SetParameters(EatList(parser, EatPrimary, ltComma, true));
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, 5739, kConditions[CpliCondition::ctCHECK].name, close.text);
        return nullptr;
    }
    return EndAt(check, close);
}

// CONDITION (name): the name is a condition unless declared otherwise.
CpliCondition* EatConditionArgument(PliParser& parser, CpliCondition* condition) {
    CpliIdentifier* name = EatParenthesisedList(parser, EatIdentifier, "CONDITION");
    if (!name) return nullptr;
    RegisterContextualUse(name, {aCONDITION});
    condition->SetParameters(new CSequence(name));
    return EndAt(condition, parser.Previous());
}

bool ImpliesStandardFile(int type) { return type == CpliCondition::ctENDFILE || type == CpliCondition::ctENDPAGE; }

// The standard file of ENDFILE / ENDPAGE written without one. It stands on
// the condition word that implied it, so that a message about the file (its
// implicit declaration, say) points at the statement.
CpliIdentifier* ImpliedFile(const CpliCondition* condition) {
    const char16_t* name = condition->type == CpliCondition::ctENDFILE ? u"SYSIN" : u"SYSPRINT";
    auto* file = new CpliIdentifier(String(name));
    file->Key.SetChanged(false);
    file->SetNodeStart(condition->NodeStart());
    file->SetNodeEnd(condition->NodeEnd());
    SyntaxErrorAt(condition->NodeStart(), 5951, name);
    return file;
}

CpliCondition* EatFileArgument(PliParser& parser, CpliCondition* condition) {
    CpliExpr* file = nullptr;
    if (parser.PeekKind() == ltLParen || !ImpliesStandardFile(condition->type)) {
        file = EatParenthesisedList(parser, EatPrimary, "CONDITION");
        if (!file) return nullptr;
        CopyEnd(condition, file);
    } else {
        file = ImpliedFile(condition);
    }
    condition->SetParameters(new CSequence(file));
    RegisterContextualUse(file, {aFILE});
    return condition;
}

// SIGNAL and REVERT: a condition and ";".
template <class Node>
CpliStatement* EatConditionStatement(PliParser& parser, const lex& keyword, int message) {
    CpliCondition* condition = EatCondition(parser, false);
    if (!condition) return nullptr;
    const lex end = parser.Next();
    if (!ExpectSemicolon(end, message, end.text)) return nullptr;
    auto* node = new Node();
    node->SetCondition(condition);
    node->Key = MarkOf(keyword);
    return EndAt(node, end);
}

// ELSE starts the ELSE unit unless it is a label (ELSE:), an assignment's
// target (ELSE = ...) or the head of a qualified or located name.
bool IsElseKeyword(PliParser& parser, const lex& token) {
    if (StatementKeyword(token) != kwELSE) return false;
    switch (parser.PeekKind()) {
        case ltColon:
        case ltEqual:
        case ltDot:
        case ltPointer: return false;
        default: return true;
    }
}

// An ON statement whose condition failed: when a BEGIN starts its on-unit,
// the block is still read as a block (its END must not close the enclosing
// procedure, and its declarations stay its own). The ON statement itself is
// dropped; its message stands. Nothing is kept while speculating.
bool KeepBlockOfFailedOn(PliParser& parser, CSequence& statements, int afterKeyword) {
    if (IsSpeculating()) return false;
    const int failedAt = parser.GetPosition();
    parser.SetPosition(afterKeyword);
    for (int depth = 0;;) {
        const lex token = parser.Next();
        if (token.kind == ltSemicolon || token.kind == ltEOF) break;
        if (token.kind == ltLParen) ++depth;
        if (token.kind == ltRParen && depth > 0) --depth;
        if (depth == 0 && StatementKeyword(token) == kwBEGIN && parser.PeekKind() != ltEqual)
            return EatBegin(parser, statements, nullptr, token);
    }
    parser.SetPosition(failedAt);
    return false;
}

}  // namespace

CpliCondition* EatConditionName(PliParser& parser, bool allowNo) {
    const lex token = parser.Next();
    if (token.kind == ltIdent) {
        if (allowNo && token.text.view().starts_with(u"NO")) {
            const int type = FindCondition(token.text.Substr(2));
            if (type != kConditionCount)
                return FromToken(new CpliCondition(CpliCondition::ConditionType(type + kNegated)), token);
        } else if (const int type = FindCondition(token.text); type != kConditionCount) {
            return FromToken(new CpliCondition(CpliCondition::ConditionType(type)), token);
        }
    }
    SyntaxError(token.start, 5790, token.text);
    return nullptr;
}

CpliCondition* EatCondition(PliParser& parser, bool allowNo) {
    CpliCondition* condition = EatConditionName(parser, allowNo);
    if (!condition || condition->type >= kNegated) return condition;
    switch (kConditions[condition->type].argument) {
        case Argument::ReferenceList: return EatCheckArgument(parser, condition);
        case Argument::ConditionName: return EatConditionArgument(parser, condition);
        case Argument::File: return EatFileArgument(parser, condition);
        case Argument::None:
        case Argument::NoneAttention: break;
    }
    return condition;
}

CpliCondition* EatPrefixCondition(PliParser& parser) { return EatCondition(parser, true); }

bool EatOn(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    const int afterKeyword = parser.GetPosition();
    CpliCondition* condition = EatCondition(parser, false);
    if (!condition) return KeepBlockOfFailedOn(parser, statements, afterKeyword);
    lex token = parser.Next();
    auto* on = StartAt(new CpliOn(), keyword);
    on->SetCondition(condition);
    statements.AddNext(on);  // before the unit: a BEGIN unit opens its block after it
    if (StatementKeyword(token) == kwSNAP) {
        on->snap = true;
        token = parser.Next();
    }
    if (StatementKeyword(token) == kwSYSTEM) {
        const lex end = parser.Next();
        if (end.kind == ltSemicolon) {
            EndAt(on, end);
            AttachLabelMarks(on, labels);
            return true;
        }
        parser.Unget(end);  // SYSTEM starts the on-unit
    }
    parser.Unget(token);
    EatUnitStatement(parser, on->Unit, on);
    AttachLabelMarks(on, labels);
    return true;
}

CpliStatement* EatSignal(PliParser& parser, const lex& keyword) {
    return EatConditionStatement<CpliSignal>(parser, keyword, 5792);
}

CpliStatement* EatRevert(PliParser& parser, const lex& keyword) {
    return EatConditionStatement<CpliRevert>(parser, keyword, 5791);
}

CpliStatement* EatResignal(PliParser& parser, const lex& keyword) {
    const lex end = parser.Next();
    if (!ExpectSemicolon(end, 5864, end.text)) return nullptr;
    auto* node = new CpliResignal();
    node->Key = MarkOf(keyword);
    return EndAt(node, end);
}

CpliStatement* EatGoto(PliParser& parser, const lex& keyword) {
    CpliExpr* target = EatExpression(parser);
    if (!target) return nullptr;
    const lex end = parser.Next();
    if (!ExpectSemicolon(end, 5737, end.text)) return nullptr;
    auto* node = new CpliGoto();
    node->SetLabel(target);
    node->Key = MarkOf(keyword);
    node->Semicolon = MarkOf(end);
    return EndAt(node, end);
}

bool EatIf(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    CpliExpr* condition = EatExpression(parser);  // the IF is built even without one
    const lex then = parser.Next();
    if (StatementKeyword(then) != kwTHEN) {
        SyntaxError(then.start, 5579, then.text);
        return false;
    }
    auto* node = StartAt(new CpliIf(), keyword);
    node->IfKey = MarkOf(keyword);
    node->ThenKey = MarkOf(then);
    node->SetCondition(condition);
    AttachLabelMarks(node, labels);
    statements.AddNext(node);
    EatUnitStatement(parser, node->Then, node);
    // An IF nested in the THEN unit has taken its own ELSE by now, so a
    // dangling ELSE belongs to the innermost IF.
    const lex next = parser.Next();
    if (IsElseKeyword(parser, next)) {
        node->ElseKey = MarkOf(next);
        EatUnitStatement(parser, node->Else, node);
    } else {
        parser.Unget(next);
    }
    return true;
}
