/*
 * Reads a preprocessor procedure, header and body, and turns it into MacroCode. InterpretProcedure
 * binds the names, CompileMacroProcedure reads the header and sets up a Compilation, and
 * CompileStatementUnit then takes statement after statement, recursing for the units of IF, SELECT
 * and DO. Compilation carries the shared state: the code, the slot counter and the open DO groups.
 * Forward jumps are patched by instruction number or left pending under a label name, so Link has
 * to follow the whole body. A group's END travels as a thrown CompiledGroupEnd, the body's end as
 * the flag `ended`.
 */
#include "DIDAzivo/ProcedureCompiler.h"

#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "DIDAzivo/ControlStatements.h"
#include "DIDAzivo/ExprParser.h"
#include "DIDAzivo/ForcedMacros.h"
#include "DIDAzivo/MacroCode.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroReport.h"
#include "DIDAzivo/MacroRun.h"
#include "DIDAzivo/MacroState.h"
#include "DIDAzivo/OpenText.h"
#include "DIDAzivo/StatementInterpreter.h"
#include "VAZ/Common/Helpers.h"

#include <initializer_list>
#include <optional>

namespace {

// The message numbers handed to Report, EndMacroRun and the Expect helpers as plain ints. The
// values are explicit and have gaps, so an entry can be added at any place without shifting the
// others.
enum ProcedureMessage : int {
    msgEntrySourceNotEntry = 5501,
    msgEntrySourceUnknown = 5502,
    msgReturnNoParen = 5505,
    msgReturnsNoParen = 5506,
    msgReturnsTypeEnd = 5509,
    msgReturnValueEnd = 5511,
    msgParameterListEnd = 5512,
    msgBodyEndNoSemicolon = 5517,
    msgAssignmentEnd = 5519,
    msgElementAssignmentEnd = 5520,
    msgDoHeaderEnd = 5523,
    msgHeaderEnd = 5526,
    msgEndNoSemicolon = 5528,
    msgGotoEnd = 5529,
    msgReturnEnd = 5530,
    msgPercentNotEnd = 5534,
    msgGroupUnended = 5539,
    msgEntryDeclared = 5540,
    msgLabelOfOpenText = 5541,
    msgDeclaredTwice = 5542,
    msgParameterTwice = 5543,
    msgEndOutsideGroup = 5544,
    msgAssignedToProcedure = 5545,
    msgEntrySourceNotName = 5547,
    msgEndLabelNotLoop = 5561,
    msgEndLabelTooDeep = 5562,
    msgGotoNotName = 5564,
    msgGotoOpenTextLabel = 5565,
    msgParameterNotName = 5566,
    msgGoWithoutTo = 5568,
    msgProcedureWithoutLabel = 5569,
    msgIfWithoutThen = 5579,
    msgImplicitFailed = 5583,
    msgStatementNotCompiled = 5585,
    msgControlNotFixed = 5590,
    msgReturnsType = 5594,
    msgNameTaken = 5606,
    msgBodyEndLabel = 5613,
    msgDeactivateUnknown = 5618,
    msgEndLabelUnknown = 5620,
    msgUnexpectedToken = 5622,
    msgControlUndeclared = 5630,
    msgElementTargetNotElement = 5871,
    msgReturnInAnswerProcedure = 5880,
    msgAnswerWithReturns = 5881,
    msgAnswerParenEnd = 5883,
    msgAnswerPage = 5884,
    msgAnswerSkip = 5885,
    msgAnswerSkipParen = 5887,
    msgAnswerColumn = 5888,
    msgAnswerColumnParen = 5889,
    msgAnswerColumnEnd = 5890,
    msgAnswerMargins = 5891,
    msgAnswerMarginsEnd = 5893,
    msgAnswerEnd = 5894,
    msgRedeclaredType = 5895,
    msgStatementWithAnyArguments = 5899,
    msgKeysNoParen = 5900,
    msgKeyNotName = 5901,
    msgKeyDefaultNotString = 5902,
    msgKeyDefaultEnd = 5903,
    msgKeyEnd = 5904,
    msgKeyTwice = 5908,
    msgActivateArray = 5909,
    msgDeactivateArray = 5910,
    msgActivateUnknown = 5911,
    msgLoopControlOutsideGroup = 5912,
    msgLoopLabelUnknown = 5913,
    msgLoopLabelNotLoop = 5914,
    msgLoopControlEnd = 5915,
    msgSelectParenEnd = 5918,
    msgSelectEnd = 5919,
    msgSelectEndEnd = 5920,
    msgSelectClause = 5921,
    msgWhenNoParen = 5922,
    msgWhenParenEnd = 5923,
    msgAnyArgumentsEnd = 5947,
    msgBodyUnended = 5985,
    msgProcedureUnended = 9161,
    msgLoopOverflow = 9172,
};

// Compares keys of a KEYS list in normalized form. Labels on the body's %END and searched
// procedure names are compared by GetFullWidth instead.
bool SameName(const String& a, const String& b) { return NormalizeMacroName(a) == NormalizeMacroName(b); }


// The token `t` was read instead of ";": reports and reads through the ";".
void RecoverAtEnd(MacroLexer& lexer, lex& t, int message) {
    Report(t.start, message);
    // The token goes back before the skip, so that the skip meets it too; it may be the end of the
    // input.
    lexer.Unget(t);
    SkipMacroStatement(lexer);
}

// Requires ")" (else reports the token and reads through the next ")").
void ExpectClose(MacroLexer& lexer, int message, bool withText = false) {
    // With `withText` the offending token's text is added to the message. That token is put back
    // before the skip, which therefore starts at the token that failed.
    lex t = lexer.Next();
    if (t.kind == ltRParen) return;
    if (withText) Report(t.start, message, t.text);
    else Report(t.start, message);
    lexer.Unget(t);
    SkipMacroThroughParen(lexer);
}

// The value is given as text whatever the type: Constant(mtFixed, u"1", at) is the number 1, held
// in a string token and typed FIXED.
MacroExpr* Constant(int typeCode, const char16_t* text, const Pos& at) {
    return NewMacroNode<ConstExpr>(MacroType(typeCode), lex(ltString, String(text), at, at));
}

// "1" while the control variable of a compiled DO can take its next step
// within FIXED; else 9172 at the DO and "0", and the loop ends there with
// the value it has (as an open-text %DO does).
class StepFitsExpr : public MacroExpr {
public:
    // `control` and `step` are the same nodes that EmitStep uses for the addition; this node
    // points at them and does not own them.
    StepFitsExpr(const lex& name, MacroExpr* control, MacroExpr* step, const Pos& at)
        : MacroExpr(MacroType(mtBit), mkStepFits, at), name_(name.text), control_(control), step_(step) {}

    void Dump(std::u16string& out, int indent) const override {
        out.append(std::size_t(indent), u' ');
        out += u"STEP FITS: ";
        out += name_.view();
        out += u'\n';
    }
    MacroValue Evaluate() override {
        // The sum is formed in long long, so it reaches the range check unwrapped: 2147483647 with
        // step 1 arrives as 2147483648, where an int addition would overflow first. Evaluating has
        // a side effect, the report, when the step does not fit.
        const int value = control_->Evaluate().fixed;
        const bool fits = InFixedRange((long long)value + step_->Evaluate().fixed);
        if (!fits) Report(pos, msgLoopOverflow, name_, Whole(value));
        return BitValue(fits);
    }

private:
    String name_;
    MacroExpr* control_;
    MacroExpr* step_;
};

// Takes off one conversion, no more, to get at an operand in its own type; null passes through.
// Used where that type matters: the first value of an implicit variable, a SELECT selector and the
// WHEN values.
MacroExpr* Strip(MacroExpr* node) {
    return node && node->kind == mkConv ? static_cast<ConvExpr*>(node)->operand : node;
}

// `defined` is what tells a label inside a compiled body from one of the open text: CompileGoto
// and DefineBodyLabels report a label they find without it. `codeOffset` counts in the body's
// MacroCode.
Label* CompiledLabel(int offset) {
    Label* label = NewMacroNode<Label>();
    label->defined = true;
    label->codeOffset = offset;
    return label;
}

// A label name made by the compiler; "$" keeps it apart from most source names.
lex GeneratedLabel(const char16_t* prefix, int number) {
    // Prefix and number alone make the name: u"$_exit" with 3 gives "$_exit3". LEAVE can therefore
    // name the exit of group 3 before DefineExit has placed it.
    return lex(ltString, String(prefix) + Whole(number), Pos(), Pos());
}

// ---------------------------------------------------------------------------
// One procedure being compiled.
struct Compilation {
    MacroRoutine* routine = nullptr;
    // Exists even when `define` is false, because IF and SELECT, among others, emit without
    // asking.
    MacroCode* code = nullptr;
    const std::vector<lex>* labels = nullptr;  // the %PROCEDURE statement's
    // False when the procedure is read just to get past it: the statements are still parsed to
    // find their ends, but names are not bound and CompileMacroProcedure returns null.
    bool define = false;
    // The next free slot of an invocation. It starts at 1 for ANSWER procedures and at 0 for the
    // others; parameters come first, then locals and the compiler's own temporaries. Its final
    // value becomes slotCount.
    int nextSlot = 0;
    int doDepth = 0;            // DO groups open at this point of the body
    // Pushed by DoCompiler::Compile and popped by Leave. The back is the group that an unlabelled
    // LEAVE or ITERATE addresses.
    std::vector<int> openDos;   // their numbers, innermost last
    // Also set when the body is given up after an unexpected token or a %-statement other than
    // %END, so that enclosing groups and units stop reading as well.
    bool ended = false;         // %END was read

    // Slots are not given back: the temporaries of a finished DO or SELECT keep theirs, so nested
    // and successive groups cannot overwrite one another.
    int NewSlot() { return nextSlot++; }
    LocalExpr* Local(int slot, int typeCode, const Pos& at) const {
        return NewMacroNode<LocalExpr>(MacroType(typeCode), slot, at);
    }
    // A jump to a label of the body: placed now when the label is, else later.
    void JumpTo(const lex& label, const Pos& at) {
        // GOTO to an earlier label finds it defined and gets its offset at once. An exit label is
        // placed after the group's body, so LEAVE from inside goes out with target 0 and waits
        // under the label's name.
        const Label* known = FindLabel(label.text);
        if (known && known->defined) {
            code->EmitGoto(known->codeOffset, at);
            return;
        }
        code->AddPendingJump(code->EmitGoto(0, at), label);
    }
};

// The END of a compiled DO group, caught by the DO compiler whose nesting
// level `depth` names.
struct CompiledGroupEnd {
    // Compared with DoCompiler::ownLevel_, the nesting depth outside the group. An END without
    // label carries the depth inside the group, one more than ownLevel_; a labelled END carries
    // the ownLevel_ of the group it names. A group passes the signal on when the depth is below
    // its own level.
    int depth;
    Pos position;
};

bool CompileStatementUnit(Compilation& c, MacroLexer& lexer);

// Statements until the body's %END (or the end of input).
void CompileMemberStatements(Compilation& c, MacroLexer& lexer) {
    // `ended` needs its own test: a %END met inside the unit of an IF or WHEN sets it, yet the
    // statement around that unit still returns true. Serves the whole body, a DO group and an
    // included member alike.
    while (!c.ended && CompileStatementUnit(c, lexer)) {
    }
}

// ---------------------------------------------------------------------------
// Header: [ ( names | * ) ] [STATEMENT | KEYS (...)] [RETURNS (type)] ;
struct Header {
    MacroRoutine* routine;
    std::vector<lex> parameters;  // in slot order
};

// The five vectors run in parallel, indexed by parameter number, so each parameter must add one
// entry to every one of them. CHAR is the starting type; a DECLARE in the body may change it, and
// CompileMacroProcedure copies the final type back.
void AddParameter(MacroRoutine& r, const lex& name, bool keyword) {
    r.parameterNames.push_back(name);
    r.parameterTypes.emplace_back(mtChar);
    r.keywordFlags.push_back(keyword ? 1 : 0);
    r.defaultValues.emplace_back();
    r.defaultFlags.push_back(0);
}

// Called with the "(" already read. "(*)" accepts arbitrary arguments and leaves the list of names
// empty.
void ParseParameterList(MacroLexer& lexer, MacroRoutine& r) {
    lex t = lexer.Next();
    if (t.kind == ltStar) {
        r.anyArguments = true;
        ExpectClose(lexer, msgAnyArgumentsEnd, true);
        return;
    }
    lexer.Unget(t);
    for (;;) {
        lex name = lexer.Next();
        // ")" without a name is accepted only as "()". In "(a,)" a name is already there when the
        // ")" comes, so 5566 is reported; the ")" is put back and the skip ends at it.
        if (name.kind == ltRParen && r.parameterNames.empty()) return;
        if (name.kind != ltIdent) {
            Report(name.start, msgParameterNotName);
            lexer.Unget(name);
            return SkipMacroThroughParen(lexer);
        }
        AddParameter(r, name, false);
        lex next = lexer.Next();
        if (next.kind == ltRParen) return;
        if (next.kind == ltComma) continue;
        Report(next.start, msgParameterListEnd);
        lexer.Unget(next);
        return SkipMacroThroughParen(lexer);
    }
}

// Turns the parameters read so far into keywords, which is why the word has to follow the list.
// After "(*)" there is nothing to name, so the form is refused and the flag stays unset.
void SetStatementForm(MacroRoutine& r, const lex& word) {
    if (r.anyArguments) {
        Report(word.start, msgStatementWithAnyArguments);
        return;
    }
    r.statementForm = true;
    for (unsigned char& flag : r.keywordFlags) flag = 1;
}

// KEYS ( key [( 'default' )] {, key [( 'default' )]} )
void ParseKeys(MacroLexer& lexer, MacroRoutine& r) {
    r.statementForm = true;
    lex t = lexer.Next();
    // A missing "(" is reported and reading goes on as if it stood there, so the keys after it are
    // still taken.
    if (t.kind != ltLParen) {
        Report(t.start, msgKeysNoParen);
        lexer.Unget(t);
    }
    std::vector<String> seen;
    for (;;) {
        lex key = lexer.Next();
        if (key.kind != ltIdent) {
            Report(key.start, msgKeyNotName);
            lexer.Unget(key);
            return SkipMacroThroughParen(lexer);
        }
        // Stays -1 for a repeated key. Its default is then parsed but not stored, so the first
        // mention keeps what it set.
        int index = -1;
        bool repeated = false;
        for (const String& s : seen) repeated = repeated || SameName(s, key.text);
        if (repeated) {
            Report(key.start, msgKeyTwice, key.text);
        } else {
            seen.push_back(key.text);
            index = r.ParameterIndex(key.text);
            if (index < 0) {
                AddParameter(r, key, true);
                index = r.ParameterCount() - 1;
            }
            r.keywordFlags[std::size_t(index)] = 1;
        }
        lex next = lexer.Next();
        if (next.kind == ltLParen) {
            lex value = lexer.Next();
            if (value.kind != ltString) {
                Report(value.start, msgKeyDefaultNotString);
                // Put back because it may be the ")" that ExpectClose wants next, as in KEYS
                // (a()).
                lexer.Unget(value);
            } else if (index >= 0) {
                r.defaultValues[std::size_t(index)] = lex(ltString, normalize(value.text), value.start, value.stop);
                r.defaultFlags[std::size_t(index)] = 1;
            }
            ExpectClose(lexer, msgKeyDefaultEnd);
            next = lexer.Next();
        }
        if (next.kind == ltComma) continue;
        if (next.kind == ltRParen) return;
        Report(next.start, msgKeyEnd);
        lexer.Unget(next);
        return SkipMacroThroughParen(lexer);
    }
}

// FIXED changes resultType; CHAR and an unknown type leave it as it was. The caller counts the
// clause as present even if it was malformed, so the procedure is still treated as one that
// returns a value.
void ParseReturns(MacroLexer& lexer, MacroRoutine& r) {
    lex t = lexer.Next();
    if (t.kind != ltLParen) {
        Report(t.start, msgReturnsNoParen);
        lexer.Unget(t);
        return SkipMacroThroughParen(lexer);
    }
    lex type = lexer.Next();
    if (IsMacroWord(type, {u"FIXED"})) {
        r.resultType = MacroType(mtFixed);
    } else if (!IsMacroWord(type, {u"CHAR", u"CHARACTER"})) {
        Report(type.start, msgReturnsType, type.text);
        // In "RETURNS ()" the ")" was read as the type. Giving it back lets ExpectClose take it,
        // so one mistake yields one message.
        if (type.kind == ltRParen || type.kind == ltSemicolon) lexer.Unget(type);
    }
    ExpectClose(lexer, msgReturnsTypeEnd);
}

MacroRoutine* ParseProcedureHeader(MacroLexer& lexer, const std::vector<lex>& labels) {
    auto* r = NewMacroNode<MacroRoutine>();
    r->id = mbProcedure;
    // The first label names the routine, in upper case; without labels the name stays empty and
    // the procedure is still compiled.
    r->name = labels.empty() ? String() : String(labels.front().text).Upper();
    lex t = lexer.Next();
    if (t.kind == ltLParen) ParseParameterList(lexer, *r);
    else lexer.Unget(t);
    bool returns = false;
    // The clauses may come in either order. KEYS is refused once the statement form is set, by
    // STATEMENT or an earlier KEYS, and RETURNS is taken once. The first token that is no
    // acceptable clause ends the loop and has to be the ";".
    for (t = lexer.Next();; t = lexer.Next()) {
        if (IsMacroWord(t, {u"STATEMENT", u"STMT"})) {
            SetStatementForm(*r, t);
        } else if (IsMacroWord(t, {u"KEYS"}) && !r->statementForm) {
            ParseKeys(lexer, *r);
        }        else if (IsMacroWord(t, {u"RETURNS"}) && !returns) {
            ParseReturns(lexer, *r);
            returns = true;
        } else {
            break;
        }
    }
    // Splits procedures into two kinds for the rest of the compilation: without RETURNS the body
    // may use ANSWER but not RETURN, slot 0 is set aside, and the code ends with EmitEnd instead
    // of a returned constant.
    r->noReturns = !returns;
    if (t.kind != ltSemicolon) RecoverAtEnd(lexer, t, msgHeaderEnd);
    return r;
}

// ---------------------------------------------------------------------------
// Assignments.
void CompileEntryAssignment(Compilation& c, MacroLexer& lexer, MacroVariable* target, const Pos& at) {
    lex source = lexer.Next();
    if (source.kind != ltIdent) {
        Report(source.start, msgEntrySourceNotName);
        // Given back so that the closing ExpectMacroStatementEnd sees it, in case it is the ";"
        // itself.
        lexer.Unget(source);
    } else if (MacroVariable* s = FindMacroObject(source.text)) {
        if (s->typeCode != mtEntry) Report(source.start, msgEntrySourceNotEntry, source.text);
        else c.code->EmitSetEntryFromEntry(target, s, at);
    } else if (const MacroRoutine* builtin = DeclareBuiltin(source.text)) {
        c.code->EmitSetEntryFromProcedure(target, builtin, at);
    } else {
        Report(source.start, msgEntrySourceUnknown, source.text);
    }
    ExpectMacroStatementEnd(lexer, msgAssignmentEnd);
}

// name = expression ;
void CompileAssignment(Compilation& c, MacroLexer& lexer, const lex& name, const Pos& at) {
    if (!c.define) {
        ParseMacroExpression(lexer, MacroType(mtChar), false);
        return ExpectMacroStatementEnd(lexer, msgAssignmentEnd);
    }
    MacroVariable* v = FindMacroObject(name.text);
    const bool implicit = !v;
    // An unknown name is declared by its first assignment, as a global and not at the body's name
    // level, which BodyLevel drops when the compilation ends.
    if (implicit) {
        v = NewMacroNode<MacroVariable>(MacroType(mtChar), name);
        v->implicit = true;
        if (!DefineGlobalObject(v)) {
            ParseMacroExpression(lexer, MacroType(mtChar), true);
            Report(name.start, msgImplicitFailed, name.text);
            return ExpectMacroStatementEnd(lexer, msgAssignmentEnd);
        }
    }
    if (v->definedByProcedure) {
        Report(name.start, msgAssignedToProcedure, name.text);
        ParseMacroExpression(lexer, MacroType(mtChar), true);
        return ExpectMacroStatementEnd(lexer, msgAssignmentEnd);
    }
    // An ENTRY target takes a procedure, not a value, so this branch must come before the
    // expression is parsed.
    if (v->typeCode == mtEntry) return CompileEntryAssignment(c, lexer, v, at);
    MacroExpr* value = ParseMacroExpression(lexer, v->Type(), true);
    if (value) {
        // The parser was asked for CHAR, the type the new variable started with. If it wrapped the
        // value in a conversion, as for a FIXED sum, Strip uncovers the sum and the variable
        // becomes FIXED, with an initial value to match. A value without conversion leaves it
        // CHAR.
        if (implicit && value->kind == mkConv) {
            // The variable takes the type of its first value.
            value = Strip(value);
            v->SetType(value->type);
            v->value = InitialValue(value->type, name.start);
        }
        // Locals and parameters live in slots of the invocation and are addressed by number; other
        // variables are addressed by their record.
        if (v->procedureLocal) c.code->EmitStoreLocal(v->localNumber, value, at);
        else c.code->EmitStoreVariable(NewMacroNode<CompiledVarExpr>(v, at), value, at);
    }
    v->unassigned = false;
    ExpectMacroStatementEnd(lexer, msgAssignmentEnd);
}

// name ( subscripts ) = expression ;  False when no "=" follows the reference.
bool TryCompileElementAssignment(Compilation& c, MacroLexer& lexer, lex& name, lex& paren, const Pos& at) {
    std::unique_ptr<MacroLexer> trial = SaveMacroLexer(lexer);
    // Put back in reverse order: the token returned last is read first.
    trial->Unget(paren);
    trial->Unget(name);
    MacroExpr* probe = ParseMacroReference(*trial, true, c.define);
    if (!probe || trial->Next().kind != ltEqual) return false;
    lexer.Unget(paren);
    lexer.Unget(name);
    MacroExpr* target = ParseMacroReference(lexer, false, c.define);
    lexer.Next();  // the "="
    if (c.define && target && target->kind != mkVarRef && target->kind != mkSkip)
        Report(name.start, msgElementTargetNotElement);
    // The value is converted to the element's type. Where the target turned out to be no element,
    // CHAR stands in so that the expression can still be read to its end.
    const MacroType expected = target && target->kind == mkVarRef ? target->type : MacroType(mtChar);
    MacroExpr* value = ParseMacroExpression(lexer, expected, c.define);
    if (c.define && value && target && target->kind == mkVarRef)
        c.code->EmitStoreThrough(static_cast<VarRefExpr*>(target), value, at);
    ExpectMacroStatementEnd(lexer, msgElementAssignmentEnd);
    return true;
}

// ---------------------------------------------------------------------------
// IF condition THEN unit [ELSE unit]
void CompileIf(Compilation& c, MacroLexer& lexer) {
    MacroExpr* condition = ParseMacroExpression(lexer, MacroType(mtBit), c.define);
    if (!condition) return;
    lex t = lexer.Next();
    if (!IsMacroWord(t, {u"THEN"})) {
        Report(t.start, msgIfWithoutThen, t.text);
        lexer.Unget(t);
        return SkipMacroStatement(lexer);
    }
    // Target 0 is a placeholder. The returned instruction number is kept so that SetTarget can
    // fill in the real place once the unit's length is known.
    const int test = c.code->EmitJumpIfFalse(condition, 0, t.start);
    CompileStatementUnit(c, lexer);
    // The body is over, so what follows its %END is open text; looking for ELSE would read a token
    // of it.
    if (c.ended) return c.code->SetTarget(test, c.code->Size());
    t = lexer.Next();
    if (!IsMacroWord(t, {u"ELSE"})) {
        c.code->SetTarget(test, c.code->Size());
        // Not an ELSE, so this is the first token of the next statement and must be given back.
        return lexer.Unget(t);
    }
    const int over = c.code->EmitGoto(0, t.start);
    // Follows the emission of the goto, so that Size() is the first instruction of ELSE. Set
    // earlier, a false condition would land on the goto and skip the ELSE unit.
    c.code->SetTarget(test, c.code->Size());
    CompileStatementUnit(c, lexer);
    c.code->SetTarget(over, c.code->Size());
}

// GOTO label ;
void CompileGoto(Compilation& c, MacroLexer& lexer, const Pos& at) {
    lex target = lexer.Next();
    if (target.kind != ltIdent) {
        Report(target.start, msgGotoNotName);
        lexer.Unget(target);
        return SkipMacroStatement(lexer);
    }
    // A name not found is no error yet: the label may stand further down the body, so JumpTo
    // leaves the jump pending. A label found but not `defined` belongs to the open text, which a
    // body cannot jump to.
    const Label* label = FindLabel(target.text);
    if (label && !label->defined) Report(target.start, msgGotoOpenTextLabel);
    else if (c.define) c.JumpTo(target, at);
    ExpectMacroStatementEnd(lexer, msgGotoEnd);
}

// LEAVE [label] ; and ITERATE [label] ;  An unlabelled one addresses the
// innermost DO group open at the statement.
void CompileLeaveIterate(Compilation& c, MacroLexer& lexer, const char16_t* prefix, const Pos& at) {
    if (c.doDepth == 0 || c.openDos.empty()) {
        Report(at, msgLoopControlOutsideGroup);
        return SkipMacroStatement(lexer);
    }
    // The innermost group is the default; a label replaces it with the loopNumber that
    // MarkLoopLabel stored before the group's body was compiled.
    int group = c.openDos.back();
    lex t = lexer.Next();
    if (t.kind == ltIdent) {
        const Label* label = FindLabel(t.text);
        if (!label) {
            Report(t.start, msgLoopLabelUnknown, t.text);
            return SkipMacroStatement(lexer);
        }
        // With a label the target has to be an iterative group; a label on a plain DO or on
        // another statement is reported.
        if (!label->defined || !label->isLoop || !label->iterative) {
            Report(t.start, msgLoopLabelNotLoop);
            return SkipMacroStatement(lexer);
        }
        group = label->loopNumber;
        t = lexer.Next();
    }
    // The prefix carries the difference between the two statements: in group 3, LEAVE jumps to
    // "$_exit3" and ITERATE to "$_test3".
    if (c.define) c.JumpTo(GeneratedLabel(prefix, group), at);
    if (t.kind != ltSemicolon) RecoverAtEnd(lexer, t, msgLoopControlEnd);
}

// RETURN ( expression ) ;
void CompileReturn(Compilation& c, MacroLexer& lexer, const Pos& at) {
    if (c.routine->noReturns) {
        // The rest of the statement goes with it (read as a statement of its own it would fail again).
        Report(at, msgReturnInAnswerProcedure);
        return SkipMacroStatement(lexer);
    }
    lex t = lexer.Next();
    if (t.kind != ltLParen) {
        Report(t.start, msgReturnNoParen);
        lexer.Unget(t);
        return SkipMacroStatement(lexer);
    }
    // The expected type is that of the RETURNS clause, so the value reaches the caller already
    // converted.
    MacroExpr* value = ParseMacroExpression(lexer, c.routine->resultType, c.define);
    t = lexer.Next();
    if (t.kind != ltRParen) {
        // Recovery has read through the ";" here; a further check for the statement's end would
        // run into the next statement.
        RecoverAtEnd(lexer, t, msgReturnValueEnd);
    } else {
        ExpectMacroStatementEnd(lexer, msgReturnEnd);
    }
    if (value && c.define) c.code->EmitReturn(value, at);
}

// ---------------------------------------------------------------------------
// ANSWER [( expression )] [PAGE] [SKIP [( n )]] [RESCAN | SCAN | NOSCAN]
//        [COL[UMN] ( n )] [MAR[GINS] ( m [, n] )] ;
bool ReadWord(MacroLexer& lexer, std::initializer_list<const char16_t*> words, lex& word) {
    word = lexer.Next();
    if (IsMacroWord(word, words)) return true;
    lexer.Unget(word);
    return false;
}

// Called behind the "(". The expressions are parsed to get past them and their results dropped.
// `second` permits the ", n" of MARGINS.
void AnswerFixedArgument(Compilation& c, MacroLexer& lexer, bool second, int endMessage) {
    ParseMacroExpression(lexer, MacroType(mtFixed), c.define);
    lex t = lexer.Next();
    if (second && t.kind == ltComma) {
        ParseMacroExpression(lexer, MacroType(mtFixed), c.define);
        t = lexer.Next();
    }
    if (t.kind == ltRParen) return;
    Report(t.start, endMessage, t.text);
    lexer.Unget(t);
    SkipMacroThroughParen(lexer);
}

void CompileAnswer(Compilation& c, MacroLexer& lexer, const Pos& at) {
    if (!c.routine->noReturns) {
        Report(at, msgAnswerWithReturns);
        return SkipMacroStatement(lexer);
    }
    MacroExpr* value = nullptr;
    lex t = lexer.Next();
    if (t.kind == ltLParen) {
        value = ParseMacroExpression(lexer, MacroType(mtChar), c.define);
        ExpectClose(lexer, msgAnswerParenEnd, true);
    } else {
        lexer.Unget(t);
    }
    lex word;
    // PAGE, SKIP, COLUMN and MARGINS are reported where they stand and add nothing to the code;
    // just the value and the scan mode reach EmitAnswer.
    if (ReadWord(lexer, {u"PAGE"}, word)) Report(word.start, msgAnswerPage);
    if (ReadWord(lexer, {u"SKIP"}, word)) {
        Report(word.start, msgAnswerSkip);
        t = lexer.Next();
        if (t.kind == ltLParen) AnswerFixedArgument(c, lexer, false, msgAnswerSkipParen);
        else lexer.Unget(t);
    }
    // 0 is RESCAN and 1 SCAN; 2 is NOSCAN and also the default, so the word NOSCAN is read without
    // changing the mode.
    int scanMode = 2;
    if (ReadWord(lexer, {u"RESCAN"}, word)) scanMode = 0;
    else if (ReadWord(lexer, {u"SCAN"}, word)) scanMode = 1;
    else ReadWord(lexer, {u"NOSCAN"}, word);
    if (ReadWord(lexer, {u"COL", u"COLUMN"}, word)) {
        Report(word.start, msgAnswerColumn);
        t = lexer.Next();
        // COLUMN needs its argument, whereas SKIP and MARGINS may stand without one. After the
        // report the argument is read as if the "(" were there.
        if (t.kind != ltLParen) {
            Report(t.start, msgAnswerColumnParen, t.text);
            lexer.Unget(t);
        }
        AnswerFixedArgument(c, lexer, false, msgAnswerColumnEnd);
    }
    if (ReadWord(lexer, {u"MAR", u"MARGINS"}, word)) {
        Report(word.start, msgAnswerMargins);
        t = lexer.Next();
        if (t.kind == ltLParen) AnswerFixedArgument(c, lexer, true, msgAnswerMarginsEnd);
        else lexer.Unget(t);
    }
    ExpectMacroStatementEnd(lexer, msgAnswerEnd);
    if (value && c.define) c.code->EmitAnswer(value, scanMode, at);
}

// INCLUDE member {, member} ; : the members' statements become part of the body.
void CompileInclude(Compilation& c, MacroLexer& lexer) {
    const std::vector<lex> members = ParseIncludeList(lexer);
    // The list has been read by now, which is enough to get past the statement; no member is
    // opened for a procedure that is not being defined.
    if (!c.define) return;
    MacroRun* run = CurrentMacroRun();
    for (const lex& name : members) {
        SearchIncludeMember(name, [&](MacroLexer& member, const String& path) {
            if (run) run->PushInclude(path);
            // Takes the include entry off again on every way out. An END in the member may close a
            // DO opened outside it, and its CompiledGroupEnd then passes through this callback.
            struct Pop {
                MacroRun* run;
                ~Pop() {
                    if (run) run->PopInclude();
                }
            } pop{run};
            member.ChainTo(lexer);
            CompileMemberStatements(c, member);
            member.Buffer().Close();
        });
        // A %END inside a member ends the body as a whole, so the remaining members of the list
        // are not read.
        if (c.ended) return;
    }
}

// NOTE ( message [, code] ) ;
void CompileNote(Compilation& c, MacroLexer& lexer, const Pos& at) {
    const std::optional<NoteArguments> args = ParseNoteArguments(lexer, c.define);
    if (args && c.define) c.code->EmitNote(args->message, args->code, at);
}

// ---------------------------------------------------------------------------
// DECLARE: locals of the procedure get slots of the invocation.
bool UnboundEntry(const MacroVariable& r) {
    return r.typeCode == mtEntry && (!r.code || !r.code->IsBuiltin());
}

// A parameter is typed by its first DECLARE and keeps the slot it has; other names get a slot of
// their own. With "PROC (n) RETURNS (FIXED)", "DCL n FIXED" makes slot 0 FIXED, and a second "DCL
// n" finds declaredInBody set and falls through to 5542.
void DeclareLocal(Compilation& c, MacroVariable* r) {
    MacroVariable* e = FindMacroObject(r->name.text);
    if (e && e->parameter && !e->declaredInBody) {
        if (UnboundEntry(*r)) return Report(r->name.start, msgEntryDeclared, r->name.text);
        // Typing the variable is enough: CompileMacroProcedure copies the type into the routine's
        // parameterTypes after the body.
        e->SetType(r->Type());
        e->value = InitialValue(r->Type(), r->name.start);
        e->declaredInBody = true;
        return;
    }
    // Past this line `e`, if set, is an object from outside the body, which the new local hides.
    if (e && e->procedureLocal) return Report(r->name.start, msgDeclaredTwice, r->name.text);
    if (UnboundEntry(*r)) return Report(r->name.start, msgEntryDeclared, r->name.text);
    if (e && r->dimensioned && !r->internal && !e->Type().Equals(r->Type()))
        Report(r->name.start, msgRedeclaredType, r->name.text);
    r->localNumber = c.NewSlot();
    r->procedureLocal = true;
    r->declaredInBody = true;
    r->unassigned = false;
    if (!DefineObject(r)) _Zv_ASSERT("DIDAzivo\\stmts", 3);
    // Arrays are additionally listed by slot and type, provided they are INTERNAL or hide no
    // outside object.
    if (r->dimensioned && (!e || r->internal)) c.routine->arrayLocals.emplace_back(r->localNumber, r->Type());
}

void CompileDeclare(Compilation& c, MacroLexer& lexer) {
    std::vector<std::unique_ptr<MacroVariable>> records = ParseDeclareList(lexer);
    if (!c.define) return;
    // The pool takes the records over, because the emitted code and the routine refer to them
    // after this function has returned.
    for (std::unique_ptr<MacroVariable>& r : records) DeclareLocal(c, Macro().pool.Adopt(std::move(r)));
}

// Names are resolved now; the activation itself is an instruction and happens when the body runs.
void CompileActivate(Compilation& c, MacroLexer& lexer, const Pos& at) {
    std::vector<MacroActivation> list;
    for (const ActivateItem& item : ParseActivateList(lexer)) {
        if (!c.define) continue;
        MacroVariable* object = FindMacroObject(item.name.text);
        if (!object) Report(item.name.start, msgActivateUnknown, item.name.text);
        else if (object->dimensioned) Report(item.name.start, msgActivateArray, item.name.text);
        // A name that was reported still takes a place in the list, with a null object.
        // CompileDeactivate leaves such names out instead.
        list.push_back({object && !object->dimensioned ? object : nullptr, item.rescan});
    }
    if (c.define) c.code->EmitActivate(std::move(list), at);
}

void CompileDeactivate(Compilation& c, MacroLexer& lexer, const Pos& at) {
    std::vector<MacroVariable*> list;
    for (const lex& name : ParseNameList(lexer)) {
        if (!c.define) continue;
        MacroVariable* object = FindMacroObject(name.text);
        if (!object) Report(name.start, msgDeactivateUnknown, name.text);
        else if (object->dimensioned) Report(name.start, msgDeactivateArray, name.text);
        else list.push_back(object);
    }
    if (c.define) c.code->EmitDeactivate(std::move(list), at);
}

// ---------------------------------------------------------------------------
// SELECT [( selector )] ; { WHEN ( values ) unit | OTHERWISE unit } END ;
MacroExpr* WhenCondition(MacroExprList items, LocalExpr* selector, const Pos& at) {
    if (items.empty()) return Constant(mtBit, u"0", at);  // WHEN () never holds
    if (!selector) return BuildOrChain(items, at);
    MacroExprList tests;
    for (MacroExpr* item : items) {
        item = Strip(item);
        // Inserting at the front reverses the order: items a, b, c reach BuildOrChain as the tests
        // for c, b, a. Strip lets each comparison see the item in its own type.
        tests.insert(tests.begin(), BuildEquals(selector, item, item->pos));
    }
    return BuildOrChain(tests, at);
}

void CompileWhen(Compilation& c, MacroLexer& lexer, LocalExpr* selector, const lex& when, const lex& exit) {
    lex t = lexer.Next();
    if (t.kind != ltLParen) {
        Report(t.start, msgWhenNoParen, t.text);
        lexer.Unget(t);
    }
    // Without a selector the items must be conditions, so BIT is expected; with one they are
    // parsed without an expected type and compared later.
    static const std::vector<MacroType> kBitItems{MacroType(mtBit)};
    MacroExprList items = ParseMacroArguments(lexer, selector ? nullptr : &kBitItems, c.define);
    t = lexer.Next();
    if (t.kind != ltRParen) {
        Report(t.start, msgWhenParenEnd, t.text);
        lexer.Unget(t);
        SkipMacroThroughParen(lexer);
    }
    const int test = c.code->EmitJumpIfFalse(WhenCondition(std::move(items), selector, when.start), 0, when.start);
    CompileStatementUnit(c, lexer);
    // Ends the clause, so at most one WHEN unit runs. The exit lies ahead and is known by name,
    // hence the pending jump. It must come before the SetTarget below, which sends a failed test
    // past it to the next clause.
    c.code->AddPendingJump(c.code->EmitGoto(0, when.start), exit);
    c.code->SetTarget(test, c.code->Size());
}

void CompileSelect(Compilation& c, MacroLexer& lexer, const Pos& at) {
    // The running number keeps the exits of nested and successive SELECTs apart.
    const lex exit = GeneratedLabel(u"$select_exit_", Macro().selectGroupCount++);
    LocalExpr* selector = nullptr;
    lex t = lexer.Next();
    if (t.kind == ltLParen) {
        // The selector is evaluated once and kept in a slot of its own, so the WHEN tests do not
        // repeat its side effects. Strip removes the conversion to FIXED asked for here, and the
        // slot takes the value's own type.
        if (MacroExpr* value = Strip(ParseMacroExpression(lexer, MacroType(mtFixed), c.define))) {
            const int slot = c.NewSlot();
            selector = NewMacroNode<LocalExpr>(value->type, slot, at);
            c.code->EmitStoreLocal(slot, value, at);
        }
        t = lexer.Next();
        if (t.kind != ltRParen) {
            Report(at, msgSelectParenEnd, t.text);
            lexer.Unget(t);
        }
        t = lexer.Next();
    }
    if (t.kind != ltSemicolon) {
        Report(at, msgSelectEnd, t.text);
        lexer.Unget(t);
        SkipMacroStatement(lexer);
    }
    while (!c.ended) {
        t = lexer.Next();
        if (t.kind != ltIdent) {
            Report(t.start, msgSelectClause, t.text);
            if (t.kind != ltSemicolon) {
                lexer.Unget(t);
                SkipMacroStatement(lexer);
            }
            break;
        }
        if (IsMacroWord(t, {u"WHEN"})) {
            CompileWhen(c, lexer, selector, t, exit);
        } else if (IsMacroWord(t, {u"OTHERWISE"})) {
            // Has neither a test nor a jump to the exit: control gets here when the WHEN clauses
            // before it did not hold, and runs on into what follows.
            CompileStatementUnit(c, lexer);
        } else if (IsMacroWord(t, {u"END"})) {
            // The END of a SELECT is consumed here. It does not pass through CompileGroupEnd, so
            // no signal is thrown and the DO depth stays as it is.
            t = lexer.Next();
            if (t.kind != ltSemicolon) {
                Report(at, msgSelectEndEnd, t.text);
                lexer.Unget(t);
                SkipMacroStatement(lexer);
            }
            break;
        }
    }
    // Placed after a broken SELECT too, so that the WHEN clauses already compiled have somewhere
    // to jump.
    DefineLabel(exit.text, CompiledLabel(c.code->Size()));
}

// ---------------------------------------------------------------------------
// DO groups: a prologue that evaluates the loop parameters once, the body,
// and a test section that steps the control variable and decides on the
// next pass. "$_entry" N, "$_test" N and "$_exit" N are the group's places.
class DoCompiler {
public:
    // `ownLevel_` is taken before Compile raises doDepth, so it is the depth outside the group: 0
    // for an outermost DO. The number comes from a counter shared by all procedures, starting with
    // 1.
    DoCompiler(Compilation& c, MacroLexer& lexer, const std::vector<Label*>& labels, const Pos& at)
        : c_(c), lexer_(lexer), labels_(labels), at_(at), number_(++Macro().doGroupCount), ownLevel_(c.doDepth) {}

    void Compile();

private:
    bool Active() const { return c_.define; }
    void ReadHeader();
    void SetUpControl();
    void EmitPrologue();
    void MarkLabels(int start);
    void MarkLoopLabel(Label* label, int offset) const;
    void DefineGroupLabel(const char16_t* prefix);
    void EmitTestSection();
    void EmitStep();
    void EmitContinue();
    void DefineExit();
    // Needs `control_` to be set, so callers test it first. The node's kind tells whether the
    // variable lives in a slot or in a global record.
    void StoreControl(MacroExpr* value) {
        if (control_->kind == mkLocal)
            c_.code->EmitStoreLocal(static_cast<LocalExpr*>(control_)->local, value, at_);
        else c_.code->EmitStoreVariable(static_cast<CompiledVarExpr*>(control_), value, at_);
    }
    // Operands are taken as FIXED throughout; `resultCode` is BIT for the comparisons and FIXED
    // for the addition of the step.
    MacroExpr* Binop(int op, int resultCode, MacroExpr* left, MacroExpr* right) const {
        return NewMacroNode<BinopExpr>(op, MacroType(resultCode), MacroType(mtFixed), left, right, at_);
    }
    // `instruction` is the number of a jump already emitted. Its target is filled in later, since
    // "$_exit" is not defined until the body and the test section are out.
    void JumpToExit(int instruction) { c_.code->AddPendingJump(instruction, GeneratedLabel(u"$_exit", number_)); }
    // Undoes the two registrations made at the start of Compile. Inner groups have removed their
    // own numbers by then, so the back of openDos is this group's.
    void Leave() {
        c_.doDepth = ownLevel_;
        if (!c_.openDos.empty()) c_.openDos.pop_back();
    }

    Compilation& c_;
    MacroLexer& lexer_;
    const std::vector<Label*>& labels_;
    Pos at_;
    const int number_;
    const int ownLevel_;
    std::optional<DoHeader> header_;
    // Whether the group loops and so needs a test section. A plain DO has none and its body runs
    // once.
    bool iterative_ = false;
    MacroExpr* control_ = nullptr;
    // "0" until a pass has begun, "1" from then on. The test section uses it to leave out the step
    // before the first pass.
    LocalExpr* first_ = nullptr;
    // Step, limit and direction are kept in slots because the prologue works them out once;
    // changing the variables they came from inside the body does not affect the loop. They stay
    // null where the header does not call for them.
    LocalExpr* step_ = nullptr;
    LocalExpr* limit_ = nullptr;
    LocalExpr* up_ = nullptr;
    // The offset later passes jump back to. It lies before the WHILE test, which is therefore made
    // for each pass.
    int entry_ = 0;
    int jumpToTest_ = -1;
    // The WHILE test's jump out of the loop, or -1 when there is none; DefineExit supplies its
    // target.
    int whileJump_ = -1;
};

void DoCompiler::Compile() {
    ++c_.doDepth;
    c_.openDos.push_back(number_);
    first_ = c_.Local(c_.NewSlot(), mtBit, at_);
    ReadHeader();
    if (header_) {
        const DoHeader& h = *header_;
        // With a control variable, WHILE or UNTIL alone does not make a loop. "DO i = 1 WHILE (c)"
        // is not iterative, though its WHILE test is still emitted and decides whether the body
        // runs at all.
        iterative_ = h.control ? (h.to || h.by || h.repeat || h.loop) : (h.whileCondition || h.untilCondition || h.loop);
    }
    if (Active()) SetUpControl();
    // Taken before the prologue, so a GOTO to the statement's label evaluates the loop parameters
    // afresh.
    const int start = c_.code->Size();
    if (Active()) EmitPrologue();
    MarkLabels(start);
    std::optional<CompiledGroupEnd> end;
    // An exception, because the END may be read several calls down, in the unit of an IF or in an
    // included member. The signal is copied out so that the group can be finished before it is
    // passed on.
    try {
        CompileMemberStatements(c_, lexer_);
    } catch (const CompiledGroupEnd& signal) {
        end = signal;
    }
    // The statements ran out without the group's END: either the body's %END came first (5985) or
    // the input stopped (5539).
    if (!end) {
        Leave();
        Report(at_, c_.ended ? msgBodyUnended : msgGroupUnended);
        return;
    }
    // The test section has to come directly before the exit, as EmitContinue falls through into it
    // when UNTIL ends the loop.
    if (iterative_ && Active()) EmitTestSection();
    DefineExit();
    Leave();
    // An END naming an enclosing group closes that one as well.
    if (end->depth < ownLevel_) throw *end;
}

void DoCompiler::ReadHeader() {
    lex t = lexer_.Next();
    // "DO;" leaves header_ empty, which marks the plain group for the steps that follow.
    if (t.kind == ltSemicolon) return;
    lexer_.Unget(t);
    header_ = ParseDoHeader(lexer_, Active());
    t = lexer_.Next();
    if (t.kind != ltSemicolon) RecoverAtEnd(lexer_, t, msgDoHeaderEnd);
}

void DoCompiler::SetUpControl() {
    if (!header_) return;
    const DoHeader& h = *header_;
    if (h.control && iterative_) {
        const lex& name = *h.control;
        MacroVariable* v = FindMacroObject(name.text);
        // An undeclared control variable is reported and then made a global FIXED variable, so the
        // rest of the loop can still be compiled.
        if (!v) {
            Report(name.start, msgControlUndeclared, name.text);
            v = NewMacroNode<MacroVariable>(MacroType(mtFixed), name);
            v->implicit = true;
            if (!DefineGlobalObject(v)) _Zv_ASSERT("DIDAzivo\\stmts", 4);
        }
        if (v->typeCode != mtFixed || v->dimensioned) EndMacroRun(name.start, msgControlNotFixed, name.text);
        control_ = v->procedureLocal ? static_cast<MacroExpr*>(c_.Local(v->localNumber, mtFixed, name.start))
                                     : NewMacroNode<CompiledVarExpr>(v, name.start);
    }
    if (!iterative_) return;
    // TO needs a step even when BY is absent, hence the slot in both cases; EmitPrologue fills in
    // 1 there.
    if (h.to || h.by) step_ = c_.Local(c_.NewSlot(), mtFixed, at_);
    if (h.to) {
        limit_ = c_.Local(c_.NewSlot(), mtFixed, at_);
        up_ = c_.Local(c_.NewSlot(), mtBit, at_);
    }
}

// The prologue stores step, direction, limit and initial value, clears first_ and jumps to the
// test section, so a loop whose limit is already passed does not run its body. The pass itself
// begins at entry_.
void DoCompiler::EmitPrologue() {
    const MacroExpr* whileCondition = header_ ? header_->whileCondition : nullptr;
    if (iterative_) {
        const DoHeader& h = *header_;
        if (step_) c_.code->EmitStoreLocal(step_->local, h.by ? h.by : Constant(mtFixed, u"1", at_), at_);
        if (h.to) {
            // Reads the step back from its slot, so the step has to be stored first. A zero step
            // gives "0" here and counts as downwards.
            c_.code->EmitStoreLocal(up_->local, Binop(moGreater, mtBit, step_, Constant(mtFixed, u"0", at_)), at_);
            // Evaluated before the initial value is stored, so a limit that uses the control
            // variable sees its old value: with i at 5, "DO i = 1 TO i + 2" gets limit 7 and then
            // sets i to 1.
            c_.code->EmitStoreLocal(limit_->local, h.to, at_);
        }
        if (control_ && h.initial) StoreControl(h.initial);
        c_.code->EmitStoreLocal(first_->local, Constant(mtBit, u"0", at_), at_);
        jumpToTest_ = c_.code->EmitGoto(0, at_);
        entry_ = c_.code->Size();
        c_.code->EmitStoreLocal(first_->local, Constant(mtBit, u"1", at_), at_);
    }
    if (whileCondition)
        whileJump_ = c_.code->EmitJumpIfFalse(const_cast<MacroExpr*>(whileCondition), 0, at_);
}

// "$_entry" is placed behind the WHILE test, at the first body instruction, unlike the member
// entry_, which lies before that test and is the target of the loop's back jumps.
void DoCompiler::MarkLabels(int start) {
    for (Label* label : labels_) MarkLoopLabel(label, start);
    DefineGroupLabel(u"$_entry");
}

// `level` is what END compares with the open depth and `loopNumber` what LEAVE and ITERATE build
// their target from, so this has to run before the body is compiled.
void DoCompiler::MarkLoopLabel(Label* label, int offset) const {
    label->codeOffset = offset;
    label->isLoop = true;
    label->iterative = iterative_;
    label->level = ownLevel_;
    label->loopNumber = number_;
}

// One of the group's places ("$_entry", "$_test", "$_exit" and the number), here.
void DoCompiler::DefineGroupLabel(const char16_t* prefix) {
    Label* label = CompiledLabel(c_.code->Size());
    MarkLoopLabel(label, c_.code->Size());
    DefineLabel(GeneratedLabel(prefix, number_).text, label);
}

// With TO: step unless it is the first pass, then go on while the control
// variable has not passed the limit in the step's direction (a zero step
// counts as downwards).
void DoCompiler::EmitTestSection() {
    const DoHeader& h = *header_;
    MacroCode& code = *c_.code;
    DefineGroupLabel(u"$_test");
    code.SetTarget(jumpToTest_, code.Size());
    if (h.to) {
        const int firstPass = code.EmitJumpIfFalse(first_, 0, at_);
        if (control_) EmitStep();
        code.SetTarget(firstPass, code.Size());
        const int downwards = code.EmitJumpIfFalse(up_, 0, at_);
        // Tests "passed the limit", so a false result is the way on and a true one falls into the
        // jump to the exit. The downward test asks the opposite, and its false result is the exit.
        // Without a control variable, constants stand in that let the loop go on.
        const int upTest = control_ ? code.EmitJumpIfFalse(Binop(moGreater, mtBit, control_, limit_), 0, at_)
                                    : code.EmitJumpIfFalse(Constant(mtBit, u"0", at_), 0, at_);
        JumpToExit(code.EmitGoto(0, at_));
        code.SetTarget(downwards, code.Size());
        const int downTest = control_ ? code.EmitJumpIfFalse(Binop(moGreaterEqual, mtBit, control_, limit_), 0, at_)
                                      : code.EmitJumpIfFalse(Constant(mtBit, u"1", at_), 0, at_);
        JumpToExit(downTest);
        code.SetTarget(upTest, code.Size());
        return EmitContinue();
    }
    if (h.repeat && control_) {
        // On the first pass first_ is "0" and control goes straight to the entry, leaving out both
        // the REPEAT value and UNTIL. "DO i = 1 REPEAT i * 2" thus starts with i at 1, then 2,
        // then 4.
        code.EmitJumpIfFalse(first_, entry_, at_);
        StoreControl(h.repeat);
        return EmitContinue();
    }
    if (h.by && control_) {
        // BY without TO has no limit to test; the loop ends by WHILE, UNTIL, a jump out or a step
        // that no longer fits.
        code.EmitJumpIfFalse(first_, entry_, at_);
        EmitStep();
        return EmitContinue();
    }
    if (h.whileCondition || h.untilCondition) code.EmitJumpIfFalse(first_, entry_, at_);
    EmitContinue();
}

// The control variable stepped by BY; a step out of FIXED leaves the loop.
void DoCompiler::EmitStep() {
    // The check comes before the store, so on overflow the variable keeps its last value and the
    // addition is not made.
    auto* fits = NewMacroNode<StepFitsExpr>(*header_->control, control_, step_, at_);
    JumpToExit(c_.code->EmitJumpIfFalse(fits, 0, at_));
    StoreControl(Binop(moAdd, mtFixed, control_, step_));
}

// UNTIL ends the loop when it holds; otherwise back to the entry.
void DoCompiler::EmitContinue() {
    // When UNTIL holds, control falls through to the next instruction, which is the group's exit,
    // because Compile calls DefineExit right after the test section.
    if (header_->untilCondition) c_.code->EmitJumpIfFalse(header_->untilCondition, entry_, at_);
    else c_.code->EmitGoto(entry_, at_);
}

// Called for plain groups too, so an unlabelled LEAVE inside "DO;" has a target. A failed WHILE
// goes to the same place.
void DoCompiler::DefineExit() {
    DefineGroupLabel(u"$_exit");
    if (whileJump_ >= 0) c_.code->SetTarget(whileJump_, c_.code->Size());
}

// END [label] ; of a DO group: the signal its DO compiler catches.
void CompileGroupEnd(Compilation& c, MacroLexer& lexer, const Pos& at) {
    if (c.doDepth == 0) {
        Report(at, msgEndOutsideGroup);
        return SkipMacroStatement(lexer);
    }
    // In a group nested in another, doDepth is 2 and the inner ownLevel_ 1. A bare END gives 2 and
    // closes the inner group. END with the outer label gives 0, below 1, so the inner group closes
    // and throws on; the outer one, with level 0, stops it.
    int depth = c.doDepth;
    lex t = lexer.Next();
    if (t.kind == ltIdent) {
        const Label* label = FindLabel(t.text);
        // A label that cannot be used is reported and otherwise ignored: the END still closes the
        // innermost group.
        if (!label) Report(t.start, msgEndLabelUnknown, t.text);
        else if (!label->isLoop) Report(t.start, msgEndLabelNotLoop, t.text);
        else if (label->level > c.doDepth) Report(t.start, msgEndLabelTooDeep, t.text);
        else depth = label->level;
        t = lexer.Next();
    }
    // The statement must be read to its ";" before the throw, since compilation resumes right
    // behind it.
    if (t.kind != ltSemicolon) RecoverAtEnd(lexer, t, msgEndNoSemicolon);
    throw CompiledGroupEnd{depth, at};
}

// %END [label] ; ends the body.
void CompileBodyEnd(Compilation& c, MacroLexer& lexer) {
    lex end = lexer.Next();
    // Called behind the "%". Within a body %END is the one %-statement accepted; after another the
    // rest is skipped to the end and the body given up.
    if (!IsMacroWord(end, {u"END"})) {
        Report(end.start, msgPercentNotEnd, end.text);
        lexer.Unget(end);
        SkipToEnd(lexer);
        c.ended = true;
        return;
    }
    lex t = lexer.Next();
    if (t.kind == ltIdent) {
        bool known = false;
        // The label has to be one of the %PROCEDURE statement's. A foreign one is reported, but
        // the body ends all the same.
        for (const lex& label : *c.labels) known = known || t.text.GetFullWidth() == label.text.GetFullWidth();
        if (!known) Report(t.start, msgBodyEndLabel, t.text);
        t = lexer.Next();
    }
    if (t.kind != ltSemicolon) RecoverAtEnd(lexer, t, msgBodyEndNoSemicolon);
    c.ended = true;
}

// Labels of a body statement are places in its code.
std::vector<Label*> DefineBodyLabels(Compilation& c, const std::vector<lex>& names) {
    std::vector<Label*> labels;
    for (const lex& name : names) {
        const Label* existing = FindLabel(name.text);
        // A name already used as an open-text label is reported and gets no place in the body.
        if (existing && !existing->defined) {
            Report(name.start, msgLabelOfOpenText, name.text);
            continue;
        }
        Label* label = CompiledLabel(c.code->Size());
        if (DefineLabel(name.text, label)) labels.push_back(label);
    }
    return labels;
}

// ---------------------------------------------------------------------------
// The statement keywords of a body, in the order they are tried.
enum class BodyStatement {
    If, Note, Include, Do, Leave, Iterate, Return, Answer, Declare, Activate, Deactivate, Select, Goto, End,
};

struct BodyStatementRow {
    std::initializer_list<const char16_t*> keywords;
    int level;  // 0: every level; 20: the level-20 language only
    BodyStatement statement;
};

const BodyStatementRow kBodyStatements[] = {
    {{u"IF"}, 0, BodyStatement::If},
    {{u"NOTE"}, 0, BodyStatement::Note},
    {{u"INCLUDE"}, 20, BodyStatement::Include},
    {{u"DO"}, 0, BodyStatement::Do},
    {{u"LEAVE"}, 0, BodyStatement::Leave},
    {{u"ITERATE"}, 0, BodyStatement::Iterate},
    {{u"RETURN"}, 0, BodyStatement::Return},
    {{u"ANSWER", u"ANS"}, 0, BodyStatement::Answer},
    {{u"DECLARE", u"DCL"}, 0, BodyStatement::Declare},
    {{u"ACTIVATE", u"ACT"}, 20, BodyStatement::Activate},
    {{u"DEACTIVATE", u"DEACT"}, 20, BodyStatement::Deactivate},
    {{u"SELECT"}, 0, BodyStatement::Select},
    {{u"GOTO", u"GO"}, 0, BodyStatement::Goto},
    {{u"END"}, 0, BodyStatement::End},
};

// A level-20 word at another dialect level finds no row, so it is reported as 5585 like an unknown
// keyword.
const BodyStatementRow* FindBodyStatement(const lex& keyword) {
    for (const BodyStatementRow& row : kBodyStatements)
        if ((row.level == 0 || row.level == MacroDialectLevel) && IsMacroWord(keyword, row.keywords)) return &row;
    return nullptr;
}

void CompileKeywordStatement(Compilation& c, MacroLexer& lexer, const lex& keyword, const std::vector<Label*>& labels) {
    const BodyStatementRow* row = FindBodyStatement(keyword);
    if (!row) {
        Report(keyword.start, msgStatementNotCompiled, keyword.text);
        return SkipMacroStatement(lexer);
    }
    const Pos& at = keyword.start;
    switch (row->statement) {
    case BodyStatement::If: return CompileIf(c, lexer);
    case BodyStatement::Note: return CompileNote(c, lexer, at);
    case BodyStatement::Include: return CompileInclude(c, lexer);
    case BodyStatement::Do: return DoCompiler(c, lexer, labels, at).Compile();
    case BodyStatement::Leave: return CompileLeaveIterate(c, lexer, u"$_exit", at);
    case BodyStatement::Iterate: return CompileLeaveIterate(c, lexer, u"$_test", at);
    case BodyStatement::Return: return CompileReturn(c, lexer, at);
    case BodyStatement::Answer: return CompileAnswer(c, lexer, at);
    case BodyStatement::Declare: return CompileDeclare(c, lexer);
    case BodyStatement::Activate: return CompileActivate(c, lexer, at);
    case BodyStatement::Deactivate: return CompileDeactivate(c, lexer, at);
    case BodyStatement::Select: return CompileSelect(c, lexer, at);
    case BodyStatement::Goto:
        // "GO" needs a separate "TO". If that is missing the token is put back and read as the
        // label, so "GO x;" is reported and still compiled as a jump to x.
        if (IsMacroWord(keyword, {u"GO"})) {
            lex to = lexer.Next();
            if (!IsMacroWord(to, {u"TO"})) {
                Report(to.start, msgGoWithoutTo);
                lexer.Unget(to);
            }
        }
        return CompileGoto(c, lexer, at);
    case BodyStatement::End: return CompileGroupEnd(c, lexer, at);
    }
}

// One statement of the body; false when the body cannot go on.
bool CompileStatementUnit(Compilation& c, MacroLexer& lexer) {
    const std::vector<Label*> labels = DefineBodyLabels(c, ParseLabelPrefixes(lexer));
    lex t = lexer.Next();
    // The units of IF, DO and SELECT are compiled by native recursion.
    StatementNestingLevel level(t.start);
    switch (t.kind) {
    case ltPercent: CompileBodyEnd(c, lexer); return false;
    case ltSemicolon: return true;
    // Put back so that the callers further up meet the end of the input as well.
    case ltEOF: lexer.Unget(t); return false;
    case ltIdent: break;
    default:
        Report(t.start, msgUnexpectedToken, t.text);
        SkipToEnd(lexer);
        c.ended = true;
        return false;
    }
    lex next = lexer.Next();
    if (next.kind == ltEqual) {
        CompileAssignment(c, lexer, t, t.start);
        return true;
    }
    if (next.kind == ltLParen && TryCompileElementAssignment(c, lexer, t, next, t.start)) return true;
    // The second token was read just to decide; the keyword's own parser expects it next.
    lexer.Unget(next);
    CompileKeywordStatement(c, lexer, t, labels);
    return true;
}

// ---------------------------------------------------------------------------
// The body's constant end: ANSWER procedures end with their answer, the
// others with the empty value of their type (reported when reachable).
void AppendImplicitEnd(Compilation& c, const Pos& at) {
    if (c.routine->noReturns) {
        c.code->EmitEnd(at);
        return;
    }
    const bool fixed = c.routine->resultType.typeCode == mtFixed;
    c.code->EmitReturn(Constant(fixed ? mtFixed : mtChar, fixed ? u"0" : u"", at), at);
}

// Runs before the body so that parameters get the lowest slots: without duplicates, parameter i
// has slot i, or i + 1 in an ANSWER procedure.
std::vector<MacroVariable*> DefineParameters(Compilation& c) {
    std::vector<MacroVariable*> parameters;
    for (const lex& name : c.routine->parameterNames) {
        // Looks at the body's own level, so a parameter may hide an outside name. A duplicate adds
        // a null to keep the list in step with parameterNames, by whose index the types are copied
        // back.
        if (IsObjectDefinedHere(name.text)) {
            Report(name.start, msgParameterTwice, name.text);
            parameters.push_back(nullptr);
            continue;
        }
        auto* p = NewMacroNode<MacroVariable>(MacroVariable::ParameterTag{}, name, c.NewSlot());
        p->procedureLocal = true;
        p->unassigned = false;
        if (!DefineObject(p)) _Zv_ASSERT("DIDAzivo\\stmts", 5);
        parameters.push_back(p);
    }
    return parameters;
}

// Leaves the body's name level however the compilation ends.
class BodyLevel {
public:
    // The level is noted before entering, so the destructor leaves this one and whatever deeper
    // levels an exception left open.
    BodyLevel() : level_(CurrentNameLevel()) { EnterNameLevel(); }
    ~BodyLevel() {
        while (CurrentNameLevel() > level_) LeaveNameLevel();
    }
    BodyLevel(const BodyLevel&) = delete;
    BodyLevel& operator=(const BodyLevel&) = delete;

private:
    unsigned level_;
};

// Binds the %PROCEDURE statement's names (step 3 of the statement).
std::vector<MacroVariable*> BindProcedureNames(const std::vector<lex>& labels, const MacroLexer& lexer, bool matched) {
    std::vector<MacroVariable*> records;
    for (const lex& l : labels) {
        MacroVariable* e = FindMacroObject(l.text);
        String found;
        // Outside forced text, a known name with a forced autoinclude or replacement is not taken
        // over by this procedure; for a replacement just its rescanning is turned off.
        if (e && !lexer.forcedText) {
            if (FindForcedAutoinclude(e->name.text, found)) continue;
            if (FindForcedReplacement(e->name.text, found)) {
                e->rescan = false;
                continue;
            }
        }
        if (e) {
            // An existing object can become the procedure if it was declared ENTRY or arose
            // implicitly. Setting definedByProcedure is also what makes CompileAssignment refuse
            // later assignments to it.
            if (e->declaredEntry || e->implicit) {
                e->definedByProcedure = true;
                e->SetType(MacroType(mtEntry));
                records.push_back(e);
            } else {
                Report(l.start, msgNameTaken, l.text);
            }
            continue;
        }
        auto* v = NewMacroNode<MacroVariable>(MacroVariable::ProcedureTag{}, l, nullptr);
        // A name found by the look-ahead counts as declared ENTRY from here on, so a later meeting
        // with the procedure can bind to it again.
        if (matched) v->declaredEntry = true;
        records.push_back(v);
        if (!DefineObject(v)) _Zv_ASSERT("DIDAzivo\\StmtInt", 745);
        if (lexer.forcedText || FindForcedReplacement(l.text, found)) v->rescan = false;
    }
    return records;
}

// During a "?" look-ahead: removes the statement's names from the searched
// ones; true when one of them was searched.
bool MatchSearchedNames(const std::vector<lex>& labels, std::vector<lex>& pending) {
    bool matched = false;
    std::vector<lex> remaining;
    for (const lex& target : pending) {
        bool hit = false;
        for (const lex& l : labels) hit = hit || target.text.GetFullWidth() == l.text.GetFullWidth();
        matched = matched || hit;
        if (!hit) remaining.push_back(target);
    }
    pending = std::move(remaining);
    return matched;
}

}  // namespace

// ---------------------------------------------------------------------------
MacroRoutine* CompileMacroProcedure(MacroLexer& lexer, const std::vector<lex>& labels, bool define) {
    // Opened before the header is read and closed on return or throw, so parameters, locals and
    // body labels vanish with the compilation.
    BodyLevel level;
    Compilation c;
    c.routine = ParseProcedureHeader(lexer, labels);
    c.labels = &labels;
    c.define = define;
    // Slot 0 is kept out of the numbering for ANSWER procedures; their parameters start at 1.
    c.nextSlot = c.routine->noReturns ? 1 : 0;
    c.code = NewMacroNode<MacroCode>(c.routine->noReturns);
    const std::vector<MacroVariable*> parameters = define ? DefineParameters(c) : std::vector<MacroVariable*>();
    CompileMemberStatements(c, lexer);
    const Pos at = labels.empty() ? lexer.LastStop() : labels.front().start;
    // Without its %END the body took the rest of the input: say so.
    if (!c.ended) Report(at, msgProcedureUnended, c.routine->name);
    AppendImplicitEnd(c, at);
    // The input has been read through the procedure's end either way, which is what the caller
    // needs when it merely skips it.
    if (!define) return nullptr;
    // Waits until the body is compiled, because a DECLARE there may have given a parameter its
    // type.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]) c.routine->parameterTypes[i] = parameters[i]->Type();
    c.routine->slotCount = c.nextSlot;
    // Link comes last, when every label of the body has its place. If it fails the routine is
    // still returned, with its header but without code.
    c.routine->code = c.code->Link() ? c.code : nullptr;
    return c.routine;
}

void InterpretProcedure(const std::vector<lex>& labels, MacroLexer& lexer, const lex& keyword,
                        std::vector<lex>& pending) {
    if (labels.empty()) Report(keyword.start, msgProcedureWithoutLabel);
    ++Macro().proceduresRead;
    // Names in `pending` mean a search is under way. Without a procedure search the procedure is
    // then read past; with one it is defined if it carries a searched name.
    bool active = pending.empty();
    bool matched = false;
    if (Macro().procedureSearch && !pending.empty()) {
        matched = MatchSearchedNames(labels, pending);
        active = matched && pending.empty();
    }
    const bool define = active || matched;
    std::vector<MacroVariable*> records;
    // Done before the compilation and outside the body's name level, so that the body finds its
    // own procedure's name and the name outlives it.
    if (define) records = BindProcedureNames(labels, lexer, matched);
    MacroRoutine* routine = nullptr;
    try {
        routine = CompileMacroProcedure(lexer, labels, define);
    } catch (const CompiledGroupEnd& end) {
        Report(end.position, msgEndOutsideGroup);
    }
    // Follows the compilation, so each record gets the finished routine, or null when an END
    // signal cut the compilation short.
    for (MacroVariable* record : records) record->code = routine;
    // Tells the searcher that its last name is found. Thrown at the very end, because code behind
    // it would not run and the records must already hold their routine.
    if (matched && pending.empty()) throw ProcedureFound{};
}
