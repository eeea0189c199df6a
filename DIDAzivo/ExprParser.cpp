/*
 * Parses macro expressions by recursive descent, one function per operator level from OR down
 * through AND, comparison, concatenation, the additive and multiplicative levels and prefix
 * operators to primaries, and builds the typed node tree that is evaluated later. Each level
 * receives the type its caller expects and converts its result to it; null means that no operand
 * was found. With `active` false the tokens are only consumed: names are neither resolved into
 * references nor declared, and yield SkipExpr nodes. The nesting count in Macro().expressionDepth
 * is shared by all the entry points, and exceeding it throws to the outermost parse, which turns
 * it into one message.
 */
#include "DIDAzivo/ExprParser.h"

#include "baselib/ErrorTable.h"
#include "DIDAzivo/MacroBuiltinOps.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroReport.h"
#include "DIDAzivo/StatementInterpreter.h"
#include "VAZ/Common/Helpers.h"
#include "VAZ/Common/PLIConfiguration.h"

namespace {

enum ParserMessage : int {
    msgArgumentCount = 5549,
    msgGraphicString = 5554,
    msgParameterNotLocal = 5573,
    msgCallNotClosed = 5576,
    msgParenNotClosed = 5577,
    msgUnknownProcedure = 5580,
    msgNotAnArray = 5588,
    msgBadHexString = 5838,
    msgSubscriptCount = 5853,
    msgUnknownExtents = 5879,
    msgBoundOperandMissing = 5925,
    msgBoundDimensionDefaulted = 5926,
    msgBoundNotArray = 5927,
    msgDimensionNotArray = 5966,
    msgDimensionDefaulted = 5967,
    msgDimensionOperandMissing = 5968,
    msgKeywordTwice = 5614,
    msgNotAKeyword = 5905,
    msgArgumentsDropped = 9162,
};

const MacroType kChar(mtChar), kFixed(mtFixed), kBit(mtBit);

// ---------------------------------------------------------------------------
// Bounded nesting.
struct ExpressionTooDeep {
    Pos at;
};

// Counts one level of parser recursion for as long as it lives. The limit is tested before the
// increment: a constructor that throws gets no destructor call, so the count stays balanced. With
// a limit of 3, three guards can be alive and the fourth throws.
class DepthGuard {
public:
    explicit DepthGuard(const Pos& at) {
        if (Macro().expressionDepth >= MacroLimitSettings().MaxExpressionDepth) throw ExpressionTooDeep{at};
        ++Macro().expressionDepth;
    }
    ~DepthGuard() { --Macro().expressionDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Limits the height of the tree, which DepthGuard alone can't do: LeftGrouping loops instead of
// recursing, so 1+2+3+4 adds a level of nodes per operator while the recursion depth stays the
// same. Null passes through unchanged.
MacroExpr* Bounded(MacroExpr* node) {
    if (node && node->height > MacroLimitSettings().MaxExpressionDepth) throw ExpressionTooDeep{node->pos};
    return node;
}

// Leaves ";" and the end of input for the statement.
void SkipToStatementEnd(MacroLexer& lexer) {
    // The token that stops the loop is put back, so the statement's own parser still finds its ";"
    // or the end of input.
    lex t = lexer.Next();
    while (t.kind != ltSemicolon && t.kind != ltEOF) t = lexer.Next();
    lexer.Unget(t);
}

// The outermost parse catches a nesting that went too deep: one message,
// and the rest of the statement's expression is passed over.
template <class Parse>
MacroExpr* Outermost(MacroLexer& lexer, const MacroType& expected, Parse&& parse) {
    // A depth above zero means that an enclosing parse is running, so the exception must pass
    // through to it. At depth zero the guards have already been unwound when the handler runs, and
    // the count is back at zero for the next expression. The handler returns a SkipExpr of the
    // expected type, not null, so the caller sees an operand and doesn't treat the expression as
    // absent.
    if (Macro().expressionDepth > 0) return parse();
    try {
        return parse();
    } catch (const ExpressionTooDeep& deep) {
        Report(deep.at, msgMacroExpressionTooDeep, Whole(MacroLimitSettings().MaxExpressionDepth));
        SkipToStatementEnd(lexer);
        return NewMacroNode<SkipExpr>(expected, deep.at);
    }
}

MacroExpr* Skip(const MacroType& type, const Pos& at) { return NewMacroNode<SkipExpr>(type, at); }

// Removes one conversion at most and leaves any other node, or null, as it is. The operand keeps
// its own type, which AdjustOperand and the comparison level need to see.
MacroExpr* Strip(MacroExpr* node) {
    return node && node->kind == mkConv ? static_cast<ConvExpr*>(node)->operand : node;
}

// The left operand of a level whose operands have type `type`: a conversion
// made only for the caller is dropped first.
MacroExpr* AdjustOperand(MacroExpr* operand, const MacroType& type) {
    // Example: in 1+2 with CHAR expected, the 1 comes back as a FIXED constant under a conversion
    // to CHAR. That conversion is dropped here, and as the constant is FIXED already no new one is
    // made; otherwise the value would go through CHAR and back. A conversion that already yields
    // `type` stays.
    if (operand->kind == mkConv && TypeDiffers(operand->type, type)) operand = Strip(operand);
    return ConvertTo(operand, type);
}


// Consumes the ")" when it is there. Otherwise the unexpected token is put back before the skip,
// so that the skip starts with that token and not behind it.
void ExpectClose(MacroLexer& lexer, int message) {
    lex t = lexer.Next();
    if (t.kind == ltRParen) return;
    Report(t.start, message);
    lexer.Unget(t);
    SkipMacroThroughParen(lexer);
}

// ---------------------------------------------------------------------------
using Level = MacroExpr* (*)(MacroLexer&, const MacroType&, bool);

MacroExpr* ParsePrefixLevel(MacroLexer& lexer, const MacroType& expected, bool active);
MacroExpr* ParseMultiplicativeLevel(MacroLexer& lexer, const MacroType& expected, bool active);
MacroExpr* ParseAdditiveLevel(MacroLexer& lexer, const MacroType& expected, bool active);
MacroExpr* ParseConcatLevel(MacroLexer& lexer, const MacroType& expected, bool active);
MacroExpr* ParseComparisonLevel(MacroLexer& lexer, const MacroType& expected, bool active);
MacroExpr* ParseAndLevel(MacroLexer& lexer, const MacroType& expected, bool active);
MacroExpr* ParseOrLevel(MacroLexer& lexer, const MacroType& expected, bool active);

// Levels 1, 2 and 4: x op y op z groups as x op (y op z).
MacroExpr* RightGrouping(MacroLexer& lexer, const MacroType& expected, bool active, Level next, Level self,
                         lextype op, const MacroType& type) {
    // The left operand is parsed for the caller's type because it isn't known yet whether an
    // operator follows; AdjustOperand corrects it once one does. The right operand is requested in
    // the operand type from the start.
    MacroExpr* left = next(lexer, expected, active);
    if (!left) return nullptr;
    lex token = lexer.Next();
    if (token.kind != op) {
        lexer.Unget(token);
        return left;
    }
    MacroExpr* right = nullptr;
    {
        // Each operator of a chain recurses once more, so a long chain of concatenations uses up
        // nesting depth just as parentheses do. The block ends the guard before the node is built.
        DepthGuard guard(token.start);
        right = self(lexer, type, active);
    }
    // Without a right operand the operator has already been consumed, and the left operand alone
    // is the result, still in the caller's type.
    if (!right) return left;
    left = AdjustOperand(left, type);
    MacroExpr* node = Bounded(NewMacroNode<BinopExpr>(BinopCodeForToken(op), type, type, left, right, token.start));
    return Bounded(ConvertTo(node, expected));
}

// Levels 5 and 6: x op y op z groups as (x op y) op z.
MacroExpr* LeftGrouping(MacroLexer& lexer, const MacroType& expected, bool active, Level next, lextype op1,
                        lextype op2) {
    MacroExpr* acc = next(lexer, expected, active);
    if (!acc) return nullptr;
    lex token = lexer.Next();
    if (token.kind != op1 && token.kind != op2) {
        lexer.Unget(token);
        return acc;
    }
    // The tree so far becomes the left operand of the next operator: 7-2-1 builds (7-2)-1, which
    // is 4, where grouping from the right would give 6. A missing right operand ends the loop with
    // what was built up to then. The conversion to the caller's type is made once, after the loop,
    // not at each step.
    for (;;) {
        MacroExpr* right = next(lexer, kFixed, active);
        if (!right) break;
        acc = AdjustOperand(acc, kFixed);
        acc = Bounded(NewMacroNode<BinopExpr>(BinopCodeForToken(token.kind), kFixed, kFixed, acc, right, token.start));
        token = lexer.Next();
        if (token.kind != op1 && token.kind != op2) {
            lexer.Unget(token);
            break;
        }
    }
    return Bounded(ConvertTo(acc, expected));
}

MacroExpr* ParseOrLevel(MacroLexer& lexer, const MacroType& expected, bool active) {
    return RightGrouping(lexer, expected, active, ParseAndLevel, ParseOrLevel, ltOr, kBit);
}

MacroExpr* ParseAndLevel(MacroLexer& lexer, const MacroType& expected, bool active) {
    return RightGrouping(lexer, expected, active, ParseComparisonLevel, ParseAndLevel, ltAnd, kBit);
}

MacroExpr* ParseComparisonLevel(MacroLexer& lexer, const MacroType& expected, bool active) {
    MacroExpr* left = ParseConcatLevel(lexer, expected, active);
    if (!left) return nullptr;
    lex token = lexer.Next();
    if (!IsComparisonOperator(token.kind)) {
        lexer.Unget(token);
        return left;
    }
    MacroExpr* right = nullptr;
    {
        DepthGuard guard(token.start);
        // The level calls itself, so a = b = c is read as a = (b = c). The right side is parsed
        // with the caller's type because the operand type depends on both sides and is chosen
        // below.
        right = ParseComparisonLevel(lexer, expected, active);
    }
    if (!right) return left;
    // Both sides may carry a conversion made for the caller. In 1 < 2 with BIT expected, both
    // constants arrive converted to BIT; only without these conversions do their FIXED types show
    // and decide how they are compared.
    left = Strip(left);
    right = Strip(right);
    // FIXED wins over CHAR, and CHAR over BIT: '12' = 12 compares as FIXED, 'A' = '1'B as CHAR,
    // and two bit strings as BIT. The node's result is BIT in each case, the common type applies
    // to the operands only.
    const bool anyFixed = left->type.Equals(kFixed) || right->type.Equals(kFixed);
    const bool anyChar = left->type.Equals(kChar) || right->type.Equals(kChar);
    const MacroType common(anyFixed ? mtFixed : anyChar ? mtChar : mtBit);
    left = ConvertTo(left, common);
    right = ConvertTo(right, common);
    MacroExpr* node =
        Bounded(NewMacroNode<BinopExpr>(BinopCodeForToken(token.kind), kBit, common, left, right, token.start));
    return Bounded(ConvertTo(node, expected));
}

MacroExpr* ParseConcatLevel(MacroLexer& lexer, const MacroType& expected, bool active) {
    return RightGrouping(lexer, expected, active, ParseAdditiveLevel, ParseConcatLevel, ltConcat, kChar);
}

MacroExpr* ParseAdditiveLevel(MacroLexer& lexer, const MacroType& expected, bool active) {
    return LeftGrouping(lexer, expected, active, ParseMultiplicativeLevel, ltPlus, ltMinus);
}

MacroExpr* ParseMultiplicativeLevel(MacroLexer& lexer, const MacroType& expected, bool active) {
    return LeftGrouping(lexer, expected, active, ParsePrefixLevel, ltStar, ltSlash);
}

MacroExpr* ParsePrefixLevel(MacroLexer& lexer, const MacroType& expected, bool active) {
    lex token = lexer.Next();
    if (!IsPrefixOperator(token.kind)) {
        lexer.Unget(token);
        return ParseMacroPrimary(lexer, expected, active);
    }
    // NOT works on BIT, the other prefix operators on FIXED. The operand is again a prefix level,
    // so operators can be stacked and bind tighter than "*": -2*3 is (-2)*3.
    const MacroType& type = token.kind == ltNot ? kBit : kFixed;
    MacroExpr* operand = nullptr;
    {
        DepthGuard guard(token.start);
        operand = ParsePrefixLevel(lexer, type, active);
    }
    // Unlike a binary level, a lone prefix operator has no left operand to fall back on, so a
    // SkipExpr stands in and the caller still gets a node.
    if (!operand) return Skip(expected, token.start);
    MacroExpr* node = Bounded(NewMacroNode<UnopExpr>(UnopCodeForToken(token.kind), type, operand, token.start));
    return Bounded(ConvertTo(node, expected));
}

// ---------------------------------------------------------------------------
// Primaries.
bool IsName(const lex& token, const char16_t* name) {
    return token.kind == ltIdent && NormalizeMacroName(token.text) == NormalizeMacroName(String(name));
}

MacroExpr* StringConstant(MacroLexer& lexer, lex token, const MacroType& expected) {
    token.text = normalize(token.text);
    // The suffix is a token of its own. B makes the constant BIT and X makes it CHAR from
    // hexadecimal digits; anything else belongs to what follows the string and is put back.
    lex suffix = lexer.Next();
    MacroExpr* node = nullptr;
    if (IsName(suffix, u"B")) {
        node = NewMacroNode<ConstExpr>(kBit, token);
    } else if (IsName(suffix, u"X")) {
        if (to_hexstr(token.text)) {
            node = NewMacroNode<ConstExpr>(kChar, token);
        } else {
            // After the message a node is still returned, typed FIXED, so that the parse of the
            // expression goes on.
            Report(token.start, msgBadHexString);
            node = NewMacroNode<ConstExpr>(kFixed, token);
        }
    } else {
        lexer.Unget(suffix);
        node = NewMacroNode<ConstExpr>(kChar, token);
    }
    return ConvertTo(node, expected);
}

MacroExpr* Parenthesised(MacroLexer& lexer, const MacroType& expected, bool active) {
    MacroExpr* inner = ParseMacroExpression(lexer, expected, active);
    // With nothing between the parentheses the function leaves before looking for the ")", which
    // stays in the lexer for the caller.
    if (!inner) return nullptr;
    ExpectClose(lexer, msgParenNotClosed);
    return inner;
}

// The call as written, re-read from a copy of the lexer taken after the
// name: "?" name "(" ... ")" ";" with blanks and comments as written. The
// call has `pieces` after the name: parenthesised lists and keyword names.
String CallText(MacroLexer& saved, const lex& name, int pieces = 1) {
    // Works on the copy's buffer, reopened at the copy's own position, so the lexer that does the
    // parsing keeps its place behind the call.
    SourceBuffer& buffer = saved.Buffer();
    buffer.SetReadOffsetIntoCoord();
    buffer.Reopen(buffer.Position().coord);
    ErrorTable->Suspend();  // the first reading reported what there was
    std::u16string text(name.text.view());
    const int cap = MacroLimitSettings().MaxTextLength;
    int depth = 0;
    // A list counts as one piece when its outer ")" is reached, and a name counts only outside
    // parentheses. For F(A,(B)) KEY(1) there are three: the first list, KEY and its list. The
    // break inside the loop stops before another token is read. The text also ends once it has
    // reached the length limit, and ";" is added even then.
    for (lex t = saved.NextRaw(); pieces > 0 && t.kind != ltEOF && int(text.size()) < cap; t = saved.NextRaw()) {
        text += t.text.view();
        if (t.kind == ltLParen) ++depth;
        else if (t.kind == ltRParen && --depth <= 0) --pieces, depth = 0;
        else if (t.kind == ltIdent && depth == 0) --pieces;
        if (pieces == 0) break;
    }
    ErrorTable->Resume();
    buffer.Close();
    return String(u"?") + String(std::move(text)) + u';';
}

// Both callers have looked the name up and found nothing, so defining it has to succeed; the
// assertion holds them to that. `implicit` is what later makes NameAlone build a deferred
// reference instead of a plain variable read.
MacroVariable* DeclareImplicitly(const lex& name, bool procedure) {
    MacroVariable* v = procedure ? NewMacroNode<MacroVariable>(MacroVariable::ProcedureTag{}, name)
                                 : NewMacroNode<MacroVariable>(kChar, name);
    v->implicit = true;
    if (procedure) v->active = false;
    else v->internal = false;
    if (!DefineGlobalObject(v)) _Zv_ASSERT("DIDAzivo\\expr", 1);
    return v;
}

// Gives the call one SkipExpr per declared parameter, so code that indexes the arguments finds the
// full count. The node is built directly, without the count checks of ParseBuiltinArguments.
MacroExpr* BuiltinWithoutArguments(const MacroRoutine* r, const lex& name, const MacroType& expected) {
    MacroExprList omitted;
    for (std::size_t i = 0; i < r->parameterTypes.size(); ++i) omitted.push_back(Skip(kChar, name.start));
    return ConvertTo(NewMacroNode<CallExpr>(r, MacroExprList(), std::move(omitted), name.start), expected);
}

MacroExpr* BuiltinCall(MacroLexer& lexer, MacroLexer& saved, const lex& name, const MacroRoutine* r,
                       const MacroType& expected, bool active) {
    MacroExpr* node = ParseBuiltinArguments(lexer, expected, active, name, r);
    ExpectClose(lexer, msgCallNotClosed);
    // An array builtin can come back as a SkipExpr, which has no text member; the kind must be
    // tested before the cast.
    if (node->kind == mkCall) static_cast<CallExpr*>(node)->text = CallText(saved, name);
    return ConvertTo(node, expected);
}

MacroExpr* Subscripted(MacroLexer& lexer, MacroVariable* v, const lex& name, const MacroType& expected,
                       bool active) {
    // The "(" has already been read. For X() the ")" is consumed and one message is enough; with
    // anything between the parentheses the rest is skipped up to the closing one.
    if (!v->dimensioned) {
        Report(name.start, msgNotAnArray, name.text);
        lex t = lexer.Next();
        if (t.kind != ltRParen) {
            Report(t.start, msgCallNotClosed);
            lexer.Unget(t);
            SkipMacroThroughParen(lexer);
        }
        return Skip(expected, name.start);
    }
    // Gives each subscript the type FIXED. The maximum keeps a negative dimension count from
    // turning into a huge vector size. The count itself is checked after the ")" has been
    // consumed, so a wrong number of subscripts doesn't disturb what follows.
    const std::vector<MacroType> types(std::size_t(std::max(v->dimensionCount, 0)), kFixed);
    MacroExprList subscripts = ParseMacroArguments(lexer, &types, active);
    ExpectClose(lexer, msgCallNotClosed);
    if (int(subscripts.size()) != v->dimensionCount) {
        Report(name.start, msgSubscriptCount, Whole(int(subscripts.size())), Whole(v->dimensionCount));
        return Skip(expected, name.start);
    }
    // A parameter passes with unknown bounds; for another array the reference is reported and
    // replaced by a SkipExpr.
    if (v->boundsUnknown && !v->parameter) {
        Report(name.start, msgUnknownExtents, name.text);
        return Skip(expected, name.start);
    }
    MacroExpr* ref = NewMacroNode<VarRefExpr>(MacroType(v->typeCode), v, std::move(subscripts), name.start);
    return ConvertTo(ref, expected);
}

// The procedure a name calls in the STATEMENT form (keyword arguments may follow).
const MacroRoutine* StatementProcedure(const MacroVariable* v) {
    return v && v->typeCode == mtEntry && v->code && !v->code->IsBuiltin() && v->code->statementForm ? v->code
                                                                                                      : nullptr;
}

// KEY(value) or KEY alone (the empty text) after a STATEMENT procedure's
// call, while the name is one of its parameters; the value takes that
// parameter's place among the arguments. Returns the pieces read.
int KeywordArguments(MacroLexer& lexer, const MacroRoutine& r, MacroExprList& arguments, bool active) {
    // Records which parameters the positional list filled. An omitted argument is a SkipExpr and
    // counts as not given, so a keyword may still supply it. The minimum covers lists longer than
    // the parameters as well as shorter ones.
    std::vector<bool> given(r.parameterNames.size(), false);
    for (std::size_t i = 0; i < std::min(arguments.size(), given.size()); ++i) given[i] = arguments[i]->kind != mkSkip;
    int pieces = 0;
    for (;;) {
        lex key = lexer.Next();
        const int j = key.kind == ltIdent ? r.ParameterIndex(key.text) : -1;
        // The first token that isn't a parameter name ends the call and is put back; it may belong
        // to the text after it.
        if (j < 0) {
            lexer.Unget(key);
            return pieces;
        }
        ++pieces;
        const std::size_t k = std::size_t(j);
        if (!r.keywordFlags[k]) Report(key.start, msgNotAKeyword, key.text);
        MacroExpr* value = nullptr;
        lex open = lexer.Next();
        if (open.kind == ltLParen) {
            value = ParseMacroExpression(lexer, r.parameterTypes[k], active);
            ExpectClose(lexer, msgCallNotClosed);
            ++pieces;
        } else {
            lexer.Unget(open);
        }
        // Tested only after the value has been parsed, so that the tokens of a repeated keyword
        // are consumed too. The value given first is kept.
        if (given[k]) {
            Report(key.start, msgKeywordTwice, key.text);
            continue;
        }
        // Both KEY and KEY() arrive here without a value and get the empty text, converted to the
        // parameter's type. The loop that follows fills the gap up to the keyword's place: for
        // parameters A, B, C the call P(1) C(3) gives 1, a SkipExpr and 3.
        if (!value) value = ConvertTo(NewMacroNode<ConstExpr>(kChar, lex(ltString, String(), key.start, key.stop)),
                                      r.parameterTypes[k]);
        while (arguments.size() <= k) arguments.push_back(Skip(r.parameterTypes[arguments.size()], key.start));
        arguments[k] = value;
        given[k] = true;
    }
}

// A procedure call's arguments: keyword ones of the STATEMENT form, then the
// KEYS defaults; positional ones beyond the parameters are dropped (9162).
// Returns the pieces after the name for the call text.
int CompleteProcedureArguments(MacroLexer& lexer, const lex& name, const MacroRoutine& r, MacroExprList& arguments,
                               bool active) {
    const std::size_t count = std::size_t(r.ParameterCount());
    if (!r.anyArguments && arguments.size() > count)
        Report(arguments[count]->pos, msgArgumentsDropped, r.name, Whole(int(count)));
    // Keywords must come before the defaults, because AddKeyDefaults fills the places that are
    // still empty afterwards.
    const int pieces = r.statementForm ? KeywordArguments(lexer, r, arguments, active) : 0;
    if (active) AddKeyDefaults(r, arguments, name.start);
    return pieces;
}

MacroExpr* NameWithArguments(MacroLexer& lexer, MacroLexer& saved, const lex& name, MacroVariable* v,
                             const MacroRoutine* r, const MacroType& expected, bool active) {
    // Covers procedure entries, including those without code so far. Without code the parameter
    // types are unknown, so the arguments are parsed untyped and no call text is recorded. The
    // node takes the expected type as its own, which is why no conversion is put around it.
    if (v && v->typeCode == mtEntry && !(v->code && v->code->IsBuiltin())) {
        const MacroRoutine* procedure = v->code;
        MacroExprList arguments = ParseMacroArguments(lexer, procedure ? &procedure->parameterTypes : nullptr, active);
        ExpectClose(lexer, msgCallNotClosed);
        const int pieces = procedure ? 1 + CompleteProcedureArguments(lexer, name, *procedure, arguments, active) : 0;
        auto* call = NewMacroNode<MacroProcCallExpr>(expected, v, std::move(arguments), name.start);
        if (procedure) call->callText = CallText(saved, name, pieces);
        return call;
    }
    if (r) return BuiltinCall(lexer, saved, name, r, expected, active);
    return Subscripted(lexer, v, name, expected, active);
}

MacroExpr* NameAlone(MacroLexer& lexer, MacroLexer& saved, const lex& name, MacroVariable* v, const MacroRoutine* r,
                     const MacroType& expected) {
    if (r) return BuiltinWithoutArguments(r, name, expected);
    if (v->typeCode == mtEntry) {
        MacroExprList arguments;
        const MacroRoutine* procedure = v->code && !v->code->IsBuiltin() ? v->code : nullptr;
        // A procedure name without "(" is still a call and may be followed by keywords: P KEY(1)
        // gives two pieces. With no pieces the constructor's text is left alone. `active` can be
        // passed as true because Name has already returned for inactive parses.
        const int pieces = procedure ? CompleteProcedureArguments(lexer, name, *procedure, arguments, true) : 0;
        auto* call = NewMacroNode<MacroProcCallExpr>(expected, v, std::move(arguments), name.start);
        if (pieces > 0) call->callText = CallText(saved, name, pieces);
        return call;
    }
    if (v->procedureLocal)
        return ConvertTo(NewMacroNode<LocalExpr>(v->Type(), v->localNumber, name.start, v->parameter), expected);
    if (v->parameter) {
        // The message is placed at the parameter's declaration, not at this use of it.
        Report(v->name.start, msgParameterNotLocal, v->name.text);
        return Skip(expected, name.start);
    }
    if (v->dimensioned && v->boundsUnknown) {
        Report(name.start, msgUnknownExtents, name.text);
        return Skip(expected, name.start);
    }
    // The variable is known only from being used, so both readings are prepared: a variable read
    // and a call without arguments. The deferred node holds the two and chooses when it is
    // evaluated.
    if (v->implicit) {
        auto* read = NewMacroNode<CompiledVarExpr>(v, name.start);
        auto* call = NewMacroNode<MacroProcCallExpr>(expected, v, MacroExprList(), name.start);
        return ConvertTo(NewMacroNode<DeferredRefExpr>(v, read, call, name.start), expected);
    }
    return ConvertTo(NewMacroNode<CompiledVarExpr>(v, name.start), expected);
}

MacroExpr* Name(MacroLexer& lexer, const lex& name, const MacroType& expected, bool active) {
    // The copy has to be taken before the next token is read, since CallText starts reading right
    // after the name.
    MacroLexer saved(lexer);
    lex next = lexer.Next();
    const bool call = next.kind == ltLParen;
    if (!call) lexer.Unget(next);

    // Nothing is declared here, even for an unknown name. The arguments must still be read,
    // keywords included, or the tokens of the call would be taken for the text that follows it.
    if (!active) {
        MacroExprList arguments;
        if (call) {
            arguments = ParseMacroArguments(lexer, nullptr, false);
            ExpectClose(lexer, msgCallNotClosed);
        }
        // Only read: the keyword arguments of a known STATEMENT procedure are part of the call.
        if (const MacroRoutine* procedure = StatementProcedure(FindMacroObject(name.text)))
            KeywordArguments(lexer, *procedure, arguments, false);
        return Skip(expected, name.start);
    }

    MacroVariable* v = FindMacroObject(name.text);
    const MacroRoutine* r = nullptr;
    // A procedure named without "(" leaves `r` null on purpose: NameAlone treats a non-null `r` as
    // a builtin and takes procedures from the variable.
    if (v && v->typeCode == mtEntry && v->code && (call || v->code->IsBuiltin())) r = v->code;
    // An unknown name is tried as a builtin first. If it isn't one, a call is an error unless
    // forward references are configured; its arguments are then parsed just to get past them. In
    // the remaining cases the name is declared, as a procedure entry when "(" follows and as a
    // CHAR variable otherwise.
    if (!v) {
        r = DeclareBuiltin(name.text);
        if (!r && call && !PLICfg->GetForwards()) {
            Report(name.start, msgUnknownProcedure, name.text);
            ParseMacroArguments(lexer, nullptr, true);
            ExpectClose(lexer, msgCallNotClosed);
            return Skip(expected, name.start);
        }
        if (!r) v = DeclareImplicitly(name, call);
    }
    return call ? NameWithArguments(lexer, saved, name, v, r, expected, active)
                : NameAlone(lexer, saved, name, v, r, expected);
}

// ---------------------------------------------------------------------------
// Builtins that take an array first.
MacroExpr* DefaultDimension(const Pos& at) {
    // The constant 1 as a token, for a dimension left out of the array builtins and for the third
    // argument of INDEX and VERIFY.
    return NewMacroNode<ConstExpr>(kFixed, lex(ltString, String(u"1"), at, at));
}

MacroExpr* ArrayBuiltin(MacroLexer& lexer, const MacroType& expected, bool active, const lex& name,
                        const MacroRoutine* r) {
    const bool dimension = r->id == mbDimension;
    // The array is read by its own function because the ordinary name path would turn a procedure
    // name into a call and refuse an array with unknown bounds.
    MacroExpr* operand = ParseArrayOperand(lexer);
    if (!operand) {
        Report(name.start, dimension ? msgDimensionOperandMissing : msgBoundOperandMissing);
        return Skip(expected, name.start);
    }
    if (dimension && !operand->type.dimensioned) {
        Report(name.start, msgDimensionNotArray);
        return Skip(expected, name.start);
    }
    MacroExpr* second = nullptr;
    lex t = lexer.Next();
    if (t.kind == ltComma) {
        second = ParseMacroExpression(lexer, kFixed, active);
        if (!second) return Skip(expected, name.start);
    } else {
        lexer.Unget(t);
    }
    if (!operand->type.dimensioned) {
        Report(name.start, msgBoundNotArray);
        return Skip(expected, name.start);
    }
    // A missing dimension means the first. This is reported only for two or more dimensions, where
    // another one could have been meant.
    if (!second) {
        second = DefaultDimension(name.start);
        if (operand->type.dimensionCount >= 2)
            Report(name.start, dimension ? msgDimensionDefaulted : msgBoundDimensionDefaulted);
    }
    return NewMacroNode<CallExpr>(r, MacroExprList(), MacroExprList{operand, second}, name.start);
}

}  // namespace

// ---------------------------------------------------------------------------
bool TypeDiffers(const MacroType& a, const MacroType& b) { return !a.Equals(b); }

MacroExpr* ParseMacroExpression(MacroLexer& lexer, const MacroType& expected, bool active) {
    return Outermost(lexer, expected, [&]() -> MacroExpr* {
        // The guard is created inside the callback, so that its exception falls within the try
        // block of Outermost, and after Outermost has looked at the depth; a guard taken earlier
        // would make each parse look like a nested one.
        DepthGuard guard(lexer.LastStop());
        return ParseOrLevel(lexer, expected, active);
    });
}

// Takes no nesting level itself; parentheses, subscripts and arguments do so through
// ParseMacroExpression. A token that can't start an operand is put back and gives null, while a
// graphic string is reported and consumed.
MacroExpr* ParseMacroPrimary(MacroLexer& lexer, const MacroType& expected, bool active) {
    return Outermost(lexer, expected, [&]() -> MacroExpr* {
        lex token = lexer.Next();
        switch (token.kind) {
        case ltNumber: return ConvertTo(NewMacroNode<ConstExpr>(kFixed, token), expected);
        case ltString: return StringConstant(lexer, token, expected);
        case ltGraphic: Report(token.start, msgGraphicString); return nullptr;
        case ltLParen: return Parenthesised(lexer, expected, active);
        case ltIdent: return Name(lexer, token, expected, active);
        default: lexer.Unget(token); return nullptr;
        }
    });
}

MacroExprList ParseMacroArguments(MacroLexer& lexer, const std::vector<MacroType>* types, bool active) {
    MacroExprList arguments;
    std::size_t position = 0;
    bool afterComma = false;
    for (;;) {
        const bool declared = types && position < types->size();
        // Positions beyond the declared types use the last type, and without types CHAR is
        // expected.
        const MacroType expected = declared ? (*types)[position] : types && !types->empty() ? types->back() : kChar;
        MacroExpr* argument = ParseMacroExpression(lexer, expected, active);
        // An undeclared position keeps the argument's own type: F(5) without a type list is parsed
        // for CHAR, and the conversion is then dropped to leave the FIXED constant.
        if (argument && !declared && argument->kind == mkConv) argument = Strip(argument);
        if (argument) arguments.push_back(argument);
        lex t = lexer.Next();
        if (t.kind == ltComma) {
            // Each omitted argument gets a SkipExpr, so positions and list indexes agree: (A,,B)
            // gives three entries, (A,) two and (,) two. Empty parentheses give none, because no
            // comma was seen. The ")" is left for the caller.
            if (!argument) arguments.push_back(Skip(kChar, lexer.LastStop()));
            ++position;
            afterComma = true;
            continue;
        }
        if (t.kind == ltRParen && afterComma && !argument) arguments.push_back(Skip(kChar, lexer.LastStop()));
        lexer.Unget(t);
        return arguments;
    }
}

MacroExpr* ParseMacroReference(MacroLexer& lexer, bool quiet, bool active) {
    struct Quiet {
        bool on;
        explicit Quiet(bool on) : on(on) {
            if (on) ErrorTable->Suspend();
        }
        // The destructor resumes the messages on each way out, including an ExpressionTooDeep that
        // passes through to an outer parse.
        ~Quiet() {
            if (on) ErrorTable->Resume();
        }
    } suspend(quiet);
    // A quiet read is also an inactive one, so it declares no names. Stripping removes the
    // conversion to CHAR that the call asked for and shows the operand with its own type.
    return Strip(ParseMacroPrimary(lexer, kChar, quiet ? false : active));
}

MacroExpr* ParseBuiltinArguments(MacroLexer& lexer, const MacroType& expected, bool active, const lex& name,
                                 const MacroRoutine* r) {
    switch (r->id) {
    case mbDimension:
    case mbHbound:
    case mbLbound: return ArrayBuiltin(lexer, expected, active, name, r);
    // The arguments are parsed without types so that a parameter reference stays bare, with no
    // conversion around it, and the count isn't checked here.
    case mbParmset:
        return NewMacroNode<CallExpr>(r, MacroExprList(), ParseMacroArguments(lexer, nullptr, active), name.start);
    default: break;
    }
    MacroExprList arguments = ParseMacroArguments(lexer, &r->parameterTypes, active);
    const int given = int(arguments.size());
    int expectedCount = -1;  // a count to report
    switch (r->id) {
    // SUBSTR accepts two or three arguments, and another count is reported against 3. INDEX and
    // VERIFY with two get a third of 1, and TRANSLATE gets the collating text. MAX and MIN take
    // what was given, and the remaining builtins must match their parameter count.
    case mbSubstr:
        if (given != 2 && given != 3) expectedCount = 3;
        break;
    case mbIndex:
    case mbVerify:
    case mbTranslate:
        if (given == 2) {
            arguments.push_back(r->id == mbTranslate
                                    ? NewMacroNode<ConstExpr>(kChar, lex(ltString, CollateText().text, name.start,
                                                                          name.start))
                                    : DefaultDimension(name.start));
        } else if (given >= 4) {
            expectedCount = 3;
        }
        break;
    case mbMax:
    case mbMin: break;
    default:
        if (given != r->ParameterCount()) expectedCount = r->ParameterCount();
    }
    auto* call = NewMacroNode<CallExpr>(r, MacroExprList(), std::move(arguments), name.start);
    if (expectedCount >= 0) {
        Report(name.start, msgArgumentCount, Whole(expectedCount), Whole(given));
        // The call is built with its arguments as given even when the count is wrong; the flag
        // records that the message has already been issued.
        call->countReported = true;
    }
    return call;
}

MacroExpr* ParseArrayOperand(MacroLexer& lexer) {
    lex t = lexer.Next();
    if (t.kind == ltLParen) {
        MacroExpr* inner = nullptr;
        {
            // These parentheses don't go through ParseMacroExpression, so each one takes a nesting
            // level here. This function doesn't catch the exception itself; it relies on an
            // enclosing parse to do so.
            DepthGuard guard(t.start);
            inner = ParseArrayOperand(lexer);
        }
        ExpectClose(lexer, msgParenNotClosed);
        return inner;
    }
    if (t.kind != ltIdent) {
        lexer.Unget(t);
        return nullptr;
    }
    MacroVariable* v = FindMacroObject(t.text);
    // An unknown name is declared as a CHAR variable so that a node can be returned; whether it is
    // an array is for the caller to test. The reference is returned without a conversion, keeping
    // the dimensions in its type.
    if (!v) v = DeclareImplicitly(t, false);
    if (v->procedureLocal) return NewMacroNode<LocalExpr>(v->Type(), v->localNumber, t.start, v->parameter);
    return NewMacroNode<CompiledVarExpr>(v, t.start);
}
