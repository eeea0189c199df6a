/*
 * Reads and carries out one %-statement at a time. Interpret defines the labels, tells assignments
 * from keyword statements by the token after the first name and hands keywords to
 * RunKeywordStatement; %IF comes back to it through RunUnit. Two states decide whether a statement
 * takes effect: `pending`, which holds the target while a forward %GOTO searches, and
 * lexer.skipping. The statement is parsed in either state, so that the lexer moves past it. After
 * a syntax error the offending token is usually put back and reading resumes at a "," or ";".
 */
#include "DIDAzivo/StatementInterpreter.h"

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
#include "DIDAzivo/ProcedureCompiler.h"
#include "VAZ/Common/Helpers.h"
#include "VAZ/MacroTree/MacroTree.h"

#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>

namespace {

// Message numbers handed to Report. Some serve more than one place: msgDimensionedEntry covers
// both BUILTIN and ENTRY names with bounds, and msgPercentKeywordMissing both a missing "%" and a
// wrong word after it.
enum StatementMessage : int {
    msgEntrySourceNotEntry = 5501,
    msgControlNoParen = 5503,
    msgNoteNoParen = 5504,
    msgControlWordEnd = 5508,
    msgSkipNumberEnd = 5510,
    msgNoteArgumentsEnd = 5513,
    msgListingEnd = 5521,
    msgControlEnd = 5522,
    msgNoteEnd = 5525,
    msgSkipEnd = 5527,
    msgSkipForm = 5531,
    msgSkipNotNumber = 5536,
    msgControlWord = 5553,
    msgControlParenMissing = 5596,
    msgSkipParenMissing = 5597,
    msgSkipCountLong = 5601,
    msgNoteCode = 5616,
    msgNote = 5633,
    msgGotoEnd = 5518,
    msgGotoNotName = 5563,
    msgGoWithoutTo = 5587,
    msgIncludeParenEnd = 5507,
    msgIncludeNotMember = 5557,
    msgIncludeMemberEnd = 5558,
    msgIncludeDdname = 5603,
    msgPercentKeywordMissing = 5533,
    msgUnitMissing = 5572,
    msgEntrySourceUnknown = 5502,
    msgFactoredNameEnd = 5514,
    msgDeclareItemEnd = 5516,
    msgAssignmentEnd = 5520,
    msgActivateItemEnd = 5515,
    msgNameListEnd = 5512,
    msgConversionFailed = 5537,
    msgEntryAssignedToProcedure = 5545,
    msgEntrySourceNotName = 5547,
    msgEntrySourceMissing = 5548,
    msgEntrySourceNoBody = 5550,
    msgActivateNotName = 5555,
    msgNotABuiltin = 5556,
    msgNameListNotName = 5566,
    msgDeclaredNotName = 5567,
    msgBadActivateOption = 5574,
    msgUnknownStatement = 5586,
    msgProcessNotInColumnOne = 5991,
    msgLabelTwice = 5604,
    msgInternalRedeclared = 5605,
    msgDeactivateUnknown = 5618,
    msgActivateUnknown = 5627,
    msgAssignedUndeclared = 5629,
    msgBadBoundOrder = 5667,
    msgDimensionListEnd = 5680,
    msgReplaceNotConstant = 5839,
    msgReplaceNoBy = 5840,
    msgReplaceNotName = 5841,
    msgReplaceEnd = 5842,
    msgReplaceEntry = 5843,
    msgBadBound = 5848,
    msgDimensionedEntry = 5849,
    msgMixedExtents = 5850,
    msgInternalStar = 5851,
    msgElementTargetNotElement = 5871,
    msgRedeclaredType = 5895,
    msgActivateArray = 5909,
    msgDeactivateArray = 5910,
};

// Reads through the next ";" (the end of input stays).
void SkipStatement(MacroLexer& lexer) {
    // The ";" itself is consumed, so a caller that has already read it must put it back first, or
    // the whole next statement is swallowed as well.
    lex t = lexer.Next();
    while (t.kind != ltSemicolon && t.kind != ltEOF) t = lexer.Next();
    // The end of input goes back so that the callers further out meet it too and stop.
    if (t.kind == ltEOF) lexer.Unget(t);
}

// "%PROCESS" is taken only in column 1 (the source buffer consumes it there).
// Written further right it is said once per run, not once per line, and its
// options up to the ";" or the end of its line are passed over.
void PassOverMisplacedProcess(const Pos& percent, const lex& word, MacroLexer& lexer) {
    // The flag lives in the run's state rather than in the lexer, so the message stays a single
    // one across the lexers that share that state.
    MacroState& state = Macro();
    if (!state.misplacedProcessReported) {
        Report(percent, msgProcessNotInColumnOne);
        state.misplacedProcessReported = true;
    }
    for (lex t = lexer.Next(); t.kind != ltSemicolon; t = lexer.Next()) {
        if (t.kind == ltEOF || t.start.file != word.start.file || t.start.Line() != word.start.Line()) {
            lexer.Unget(t);
            return;
        }
    }
}

// Stops before the next token of one of the kinds (or the end of input).
void SkipBefore(MacroLexer& lexer, std::initializer_list<lextype> stops) {
    // The end of input stops the loop even when the caller does not list it, so a caller that
    // reads the next token must be ready for ltEOF as well as for its own stops.
    for (lex t = lexer.Next();; t = lexer.Next()) {
        bool stop = t.kind == ltEOF;
        for (lextype k : stops) stop = stop || t.kind == k;
        if (stop) {
            lexer.Unget(t);
            return;
        }
    }
}


// May give null when no trace is kept, so the result is tested before use.
MacroTreeInfo* Trace() { return CurrentMacroTrace(); }

// A copy of the lexer that reads on from where it stands, without taking
// the lexer's tokens.
std::unique_ptr<MacroLexer> Snapshot(MacroLexer& lexer) {
    // The copied buffer starts out closed and Reopen takes its read offset from the coordinate.
    // The offset must therefore be stored there first, or the copy would read on from an older
    // place.
    auto copy = std::make_unique<MacroLexer>(lexer);
    copy->Buffer().SetReadOffsetIntoCoord();
    if (!copy->Buffer().IsOpen()) copy->Buffer().Reopen(copy->Buffer().Position().coord);
    return copy;
}

// ---------------------------------------------------------------------------
// Assignments.
void EntryAssignment(MacroLexer& lexer, MacroVariable* target) {
    // An entry takes its code from another name, not from an expression. The name is looked up
    // among the macro objects first and among the builtins only if none is found; an object that
    // is no entry, or an entry without a body yet, is reported and leaves the target as it was.
    lex source = lexer.Next();
    if (source.kind == ltIdent) {
        if (!lexer.skipping) {
            MacroVariable* s = FindMacroObject(source.text);
            const MacroRoutine* code = nullptr;
            if (!s) {
                code = DeclareBuiltin(source.text);
                if (!code) Report(source.start, msgEntrySourceUnknown, source.text);
            } else if (s->typeCode != mtEntry) {
                Report(source.start, msgEntrySourceNotEntry, source.text);
            } else if (!s->code) {
                Report(source.start, msgEntrySourceNoBody, source.text);
            } else {
                code = s->code;
            }
            // An entry that a procedure defines keeps its own code; the message replaces the
            // assignment.
            if (code && target->definedByProcedure) Report(source.start, msgEntryAssignedToProcedure, target->name.text);
            else if (code) target->code = code;
        }
    } else if (source.kind == ltSemicolon) {
        Report(source.start, msgEntrySourceMissing);
        // The ";" goes back so that ExpectMacroStatementEnd finds it: `%E = ;` gives one message
        // and does not run on into the next statement.
        lexer.Unget(source);
    } else {
        Report(source.start, msgEntrySourceNotName);
    }
    ExpectMacroStatementEnd(lexer, msgAssignmentEnd);
}

// Assigns to a plain name. The expression is parsed whatever the state, but it is evaluated and
// stored only when no %GOTO search is on and the lexer is not skipping.
void SimpleAssignment(MacroLexer& lexer, const lex& name, bool active) {
    const bool executing = active && !lexer.skipping;
    MacroVariable* v = FindMacroObject(name.text);
    bool declaredHere = false;
    // An undeclared name is reported and then made as a CHAR variable, so later statements find
    // it. As the lookup has just failed, defining it must succeed, hence the assertion.
    if (!v && executing) {
        Report(name.start, msgAssignedUndeclared, name.text);
        v = VariableAt(name, MacroType(mtChar), lexer);
        if (!DefineObject(v)) _Zv_ASSERT("DIDAzivo\\StmtInt", 63);
        declaredHere = true;
    }
    // The lookup comes before the parse because an entry target needs a different reading of the
    // right side.
    if (v && v->typeCode == mtEntry) return EntryAssignment(lexer, v);
    const MacroType expected = active && v ? v->Type() : MacroType(mtChar);
    MacroExpr* node = ParseMacroExpression(lexer, expected, active);
    if (node && executing) {
        // The expression was parsed for the provisional CHAR type. If that wrapped it in a
        // conversion, the operand beneath is taken and the new variable gets its type: the first
        // value decides the type of an undeclared name.
        if (declaredHere && node->kind == mkConv) {
            node = static_cast<ConvExpr*>(node)->operand;
            v->SetType(node->type);
        }
        // The value is built aside and moved in when complete, so evaluating an expression that
        // reads the variable itself, as in `%N = N + 1;`, still sees the old value.
        MacroValue value;
        AssignValue(value, node->Evaluate());
        v->value = std::move(value);
    }
    if (v) v->unassigned = false;
    ExpectMacroStatementEnd(lexer, msgAssignmentEnd);
}

// Stores into an element whose reference has been parsed and whose "=" has been read. The value is
// parsed for the element's own type, and Store runs after the value has been evaluated.
void ElementAssignment(MacroLexer& lexer, MacroExpr* reference, const lex& name, bool active) {
    if (reference && reference->kind == mkVarRef) {
        const MacroType expected = active ? reference->type : MacroType(mtChar);
        MacroExpr* node = ParseMacroExpression(lexer, expected, active);
        if (node && active && !lexer.skipping) static_cast<VarRefExpr*>(reference)->Store(node->Evaluate());
    } else {
        // The value is not read: its ";" is not reported missing as well.
        if (!reference || reference->kind != mkSkip) Report(name.start, msgElementTargetNotElement);
        return SkipStatement(lexer);
    }
    ExpectMacroStatementEnd(lexer, msgAssignmentEnd);
}

// "name(" : an element assignment when a reference and "=" follow (tried
// on a copy of the lexer); otherwise the "(" is read again.
bool TryElementAssignment(MacroLexer& lexer, lex& name, lex& paren, bool active) {
    // The "(" goes back before the copy is made, so the copy holds it too; the name is given back
    // to the copy alone. The trial then reads "name(" from its start while the real lexer still
    // stands at the "(".
    lexer.Unget(paren);
    std::unique_ptr<MacroLexer> copy = Snapshot(lexer);
    copy->Unget(name);
    MacroExpr* trial = ParseMacroReference(*copy, true, active);
    if (!trial || copy->Next().kind != ltEqual) {
        // Takes the "(" again, so that the lexer stands where it stood at the call. The caller
        // then puts it back for the keyword statement: in `%SKIP(2);` a ";" and no "=" follows the
        // ")", and the SKIP statement still finds its "(".
        lexer.Next();
        return false;
    }
    lexer.Unget(name);
    // The trial has shown that the reference and the "=" are there, so the text is now parsed a
    // second time on the real lexer, and it is this reference that is stored through.
    MacroExpr* reference = ParseMacroReference(lexer, false, active);
    lexer.Next();  // the "="
    ElementAssignment(lexer, reference, name, active);
    return true;
}

// ---------------------------------------------------------------------------
// %REPLACE name BY constant ;
void InterpretReplace(MacroLexer& lexer, bool executing) {
    // Putting the token back before the skip matters when it is the ";" itself: in `%REPLACE X
    // BY;` the skip then ends at that ";" instead of taking the following statement.
    auto fail = [&](lex& t, int message) {
        Report(t.start, message, t.text);
        lexer.Unget(t);
        SkipStatement(lexer);
    };
    lex name = lexer.Next();
    if (name.kind != ltIdent) return fail(name, msgReplaceNotName);
    lex by = lexer.Next();
    if (!IsMacroWord(by, {u"BY", u"WITH"})) return fail(by, msgReplaceNoBy);
    lex constant = lexer.Next();
    if (constant.kind != ltNumber && constant.kind != ltString) return fail(constant, msgReplaceNotConstant);
    // The replacement takes effect before the end is checked: `%REPLACE X BY 5 6;` sets X to 5 and
    // then reports the 6.
    if (executing) {
        MacroVariable* v = FindMacroObject(name.text);
        if (!v) {
            v = VariableAt(name, MacroType(mtChar), lexer);
            if (!DefineObject(v)) _Zv_ASSERT("DIDAzivo\\StmtInt", 196);
            v->value = MacroValue(constant.text);
            v->unassigned = false;
        } else if (v->typeCode == mtEntry) {
            Report(name.start, msgReplaceEntry);
        } else if (v->typeCode == mtChar) {
            v->value = MacroValue(constant.text);
        } else if (v->typeCode == mtFixed) {
            // A FIXED variable keeps its type, so the constant is converted; if that fails the old
            // value stays.
            bool ok = true;
            MacroValue number = CharToFixed(MacroValue(constant.text), ok);
            if (ok) v->value = number;
            else Report(name.start, msgConversionFailed);
        }
        // The name becomes active without rescan, whatever an earlier %DECLARE or %ACTIVATE had
        // set.
        v->active = true;
        v->rescan = false;
    }
    lex end = lexer.Next();
    if (end.kind != ltSemicolon) fail(end, msgReplaceEnd);
}

// ---------------------------------------------------------------------------
// %DECLARE.
struct DeclaredName {
    lex name;
    // One entry for each numbered dimension. A list is kept to one form, all bounds or all stars,
    // and in the star form this stays empty while starCount counts the dimensions.
    std::vector<MacroBound> bounds;
    bool hasDims = false;
    bool starExtents = false;
    // The opposite of hasDims; the two change together at the first dimension read. With
    // starExtents it tells whether an earlier dimension of the list had numbers.
    bool noDims = true;
    int starCount = 0;
};

// The defaults are what a bare `%DCL X;` gets: an internal CHAR variable, active and rescanned.
struct DeclaredAttributes {
    MacroType type{mtChar};
    bool scan = true;
    bool rescan = true;
    bool internal = true;
    bool builtin = false;
};

// Reads type, scope and scan words in that fixed order, each of them optional. A word out of order
// is left for the list reader: in `%DCL X RESCAN FIXED;` the reading ends after RESCAN, and FIXED
// is reported as not followed by "," or ";".
DeclaredAttributes ParseDeclareAttributes(MacroLexer& lexer) {
    DeclaredAttributes a;
    lex t = lexer.Next();
    if (t.kind != ltIdent) {
        lexer.Unget(t);
        return a;
    }
    if (IsMacroWord(t, {u"BUILTIN"})) {
        // BUILTIN, like ENTRY below, ends the attributes at once: no scope or scan word is read
        // after it.
        a.builtin = true;
        return a;
    }
    if (IsMacroWord(t, {u"ENTRY"})) {
        a.type = MacroType(mtEntry);
        return a;
    }
    if (IsMacroWord(t, {u"CHARACTER", u"CHAR"})) {
        t = lexer.Next();
    } else if (IsMacroWord(t, {u"FIXED"})) {
        a.type = MacroType(mtFixed);
        t = lexer.Next();
    }
    if (IsMacroWord(t, {u"INTERNAL", u"INT"})) {
        t = lexer.Next();
    } else if (IsMacroWord(t, {u"EXTERNAL", u"EXT"})) {
        a.internal = false;
        t = lexer.Next();
    }
    // RESCAN leaves both flags on, SCAN clears rescan alone, and NOSCAN clears scan, which
    // MakeDeclared turns into an inactive name without rescan.
    if (IsMacroWord(t, {u"RESCAN"})) {
        a.rescan = true;
    } else if (IsMacroWord(t, {u"SCAN"})) {
        a.rescan = false;
    } else if (IsMacroWord(t, {u"NOSCAN"})) {
        a.scan = false;
    } else {
        lexer.Unget(t);
    }
    return a;
}

// Reads one dimension: "n", "n:m" or "*". On a false return the offending token has been put back,
// so that the caller's recovery sees it.
bool ParseDimensionBound(MacroLexer& lexer, DeclaredName& n) {
    lex t = lexer.Next();
    auto addStar = [&n] {
        ++n.starCount;
        n.starExtents = n.hasDims = true;
        n.noDims = false;
    };
    if (t.kind == ltNumber) {
        MacroBound bound;
        lex colon = lexer.Next();
        if (colon.kind == ltColon) {
            lex upper = lexer.Next();
            if (upper.kind != ltNumber) {
                Report(upper.start, msgBadBound, upper.text);
                lexer.Unget(upper);
                return false;
            }
            // Bounds in the wrong order shrink to a single element at the upper one: "5:2" is
            // reported and becomes 2:2, so a stored lower bound never exceeds its upper one.
            bound = {t.text.toInt(), upper.text.toInt()};
            if (bound.lower > bound.upper) {
                Report(t.start, msgBadBoundOrder);
                bound.lower = bound.upper;
            }
        } else {
            lexer.Unget(colon);
            // One number is the upper bound, counted from 1: "10" means 1:10. "0" would leave no
            // element, so it is reported and becomes 1:1.
            bound = {1, t.text.toInt()};
            if (bound.upper == 0) {
                Report(t.start, msgBadBoundOrder);
                bound.upper = 1;
            }
        }
        // A number after a star is reported and counted as another star: `(*, 5)` ends with
        // starCount 2 and no bounds.
        if (n.starExtents && !n.noDims) {
            Report(t.start, msgMixedExtents);
            addStar();
        } else {
            n.bounds.push_back(bound);
            n.hasDims = true;
            n.noDims = false;
        }
        return true;
    }
    if (t.kind == ltStar) {
        // The reverse case: a star after numbers is reported and gets a default bound, so `(5, *)`
        // ends with two bounds. The number of dimensions stays as written either way.
        if (!n.starExtents && !n.noDims) {
            Report(t.start, msgMixedExtents);
            n.bounds.push_back(MacroBound());
        } else {
            addStar();
        }
        return true;
    }
    Report(t.start, msgBadBound, t.text);
    lexer.Unget(t);
    return false;
}

// The "(" has been read. A false return makes ParseDeclaredName fail, and its callers then leave
// the whole name out: a name with an unreadable dimension is not declared.
bool ParseDimensionList(MacroLexer& lexer, DeclaredName& n) {
    for (;;) {
        if (!ParseDimensionBound(lexer, n)) return false;
        lex t = lexer.Next();
        if (t.kind == ltRParen) return true;
        if (t.kind == ltComma) continue;
        lexer.Unget(t);
        Report(t.start, msgDimensionListEnd, t.text);
        return false;
    }
}

bool ParseDeclaredName(MacroLexer& lexer, DeclaredName& n) {
    lex t = lexer.Next();
    if (t.kind != ltIdent) {
        lexer.Unget(t);
        Report(t.start, msgDeclaredNotName);
        return false;
    }
    n.name = t;
    lex paren = lexer.Next();
    if (paren.kind == ltLParen) return ParseDimensionList(lexer, n);
    lexer.Unget(paren);
    return true;
}

// Reads the names of "(a, b)" after its "(". A bad name is left out and the others stay: `(A, 5,
// B)` is reported at the 5 and gives A and B.
std::vector<DeclaredName> ParseFactoredNames(MacroLexer& lexer) {
    std::vector<DeclaredName> names;
    for (;;) {
        DeclaredName n;
        if (ParseDeclaredName(lexer, n)) names.push_back(std::move(n));
        lex t = lexer.Next();
        if (t.kind == ltComma) continue;
        if (t.kind == ltRParen) return names;
        Report(t.start, msgFactoredNameEnd);
        lexer.Unget(t);
        SkipBefore(lexer, {ltRParen, ltComma, ltSemicolon});
        t = lexer.Next();
        if (t.kind != ltComma) {
            // A ";" or the end of input goes back, because it ends the whole %DECLARE and not just
            // this group of names; ReadList still has to see it.
            if (t.kind != ltRParen) lexer.Unget(t);
            return names;
        }
    }
}

// Turns one parsed name and the attributes of its item into a record that the caller owns. Nothing
// is defined yet: InterpretDeclare decides whether the record becomes a new object or is compared
// with an existing one.
std::unique_ptr<MacroVariable> MakeDeclared(DeclaredName& n, const DeclaredAttributes& a) {
    // Star extents are for external names. For an internal one they are reported and replaced by
    // as many default bounds, so `A(*, *)` stays an array of two dimensions and takes the
    // SetBounds path below.
    if (a.internal && n.starExtents) {
        Report(n.name.start, msgInternalStar, n.name.text);
        n.bounds.insert(n.bounds.end(), std::size_t(n.starCount), MacroBound());
        n.starExtents = false;
        n.starCount = 0;
    }
    if (a.builtin) {
        if (n.hasDims) Report(n.name.start, msgDimensionedEntry, n.name.text);
        const MacroRoutine* b = DeclareBuiltin(n.name.text);
        if (!b) {
            Report(n.name.start, msgNotABuiltin, n.name.text);
            // No record at all, so a name that is no builtin stays undeclared.
            return nullptr;
        }
        auto v = std::make_unique<MacroVariable>(MacroVariable::ProcedureTag{}, n.name, b);
        v->active = v->rescan = true;
        return v;
    }
    if (a.type.typeCode == mtEntry) {
        if (n.hasDims) Report(n.name.start, msgDimensionedEntry, n.name.text);
        // No code yet: a procedure definition or an entry assignment has to supply it. Until then,
        // using the name as the source of an entry assignment is reported.
        return std::make_unique<MacroVariable>(MacroVariable::ProcedureTag{}, n.name);
    }
    MacroType type = a.type;
    if (n.starExtents) type.SetStarDimensions(n.starCount);
    else if (n.hasDims) type.SetBounds(n.bounds);
    auto v = std::make_unique<MacroVariable>(type, n.name);
    v->active = a.scan;
    // Rescan needs scan as well, so NOSCAN turns off both even though the rescan default is true.
    v->rescan = a.scan && a.rescan;
    v->internal = a.internal;
    v->nesting = Macro().inAutoinclude;
    return v;
}

std::vector<std::unique_ptr<MacroVariable>> ParseDeclareItem(MacroLexer& lexer) {
    std::vector<DeclaredName> names;
    lex t = lexer.Next();
    if (t.kind == ltLParen) {
        names = ParseFactoredNames(lexer);
    } else if (t.kind == ltIdent) {
        lexer.Unget(t);
        DeclaredName n;
        if (ParseDeclaredName(lexer, n)) names.push_back(std::move(n));
    } else {
        Report(t.start, msgDeclaredNotName);
        // The names stay empty but reading goes on: the attribute reader puts this token back
        // again, and the list reader skips to the next "," or ";".
        lexer.Unget(t);
    }
    // Read once and applied to each name of the item, so `(A, B) FIXED` makes both FIXED.
    const DeclaredAttributes a = ParseDeclareAttributes(lexer);
    std::vector<std::unique_ptr<MacroVariable>> records;
    // Each record goes in front of the earlier ones, so `(A, B)` gives B and then A, and they are
    // defined in that order.
    for (DeclaredName& n : names)
        if (std::unique_ptr<MacroVariable> v = MakeDeclared(n, a)) records.insert(records.begin(), std::move(v));
    return records;
}

// Applies a declaration to a name that exists already. `v` is only read: it belongs to the caller
// and is freed with the statement, so nothing may keep a pointer to it.
void Redeclare(MacroVariable* e, MacroVariable* v, const MacroLexer& lexer, bool active) {
    // Forced definitions win over the source text. With a forced autoinclude the declaration
    // changes nothing; with a forced replacement it only turns rescan off. While the forced text
    // itself is being read the test is left out.
    if (e->typeCode == mtEntry && !lexer.forcedText) {
        String replacement, marker;
        if (FindForcedAutoinclude(e->name.text, marker)) return;
        if (FindForcedReplacement(e->name.text, replacement)) {
            e->rescan = false;
            return;
        }
    }
    e->unassigned = false;
    // An implicit object was made by an activation and not by a declaration, so the first
    // declaration supplies its type and is no repetition.
    if (e->implicit) {
        e->SetType(v->Type());
    } else if (e->typeCode == mtEntry) {
        e->active = true;
    } else if (e->internal) {
        // A declaration passed over by a forward %GOTO has been recorded already. When it is then
        // run for real, for instance after a jump back, the flag keeps this from being reported as
        // a second declaration.
        if (!e->declaredWhileInactive) Report(v->name.start, msgInternalRedeclared, e->name.text);
    } else if (v->Type().Equals(e->Type())) {
        // An external name may be declared again with an equal type; an internal declaration then
        // makes the existing object internal.
        if (v->internal) {
            e->SetType(v->Type());
            e->internal = true;
        }
    } else if (!e->declaredWhileInactive) {
        Report(v->name.start, msgRedeclaredType, e->name.text);
    }
    // The allowance ends with the first declaration that is in force: one more after that is
    // reported as repeated.
    if (active) e->declaredWhileInactive = false;
}

// `v` must have been adopted by the run's pool, since the object now outlives the statement. The
// caller has found no object of this name, which is why a failed definition is an assertion and
// not a message.
void DeclareNew(MacroVariable* v, const MacroLexer& lexer, bool active) {
    // Builtins are left out here; for other entries, forced text or a forced replacement turns
    // rescan off, as Redeclare does for those that exist.
    if (v->typeCode == mtEntry && (!v->code || !v->code->IsBuiltin())) {
        String replacement;
        if (lexer.forcedText || FindForcedReplacement(v->name.text, replacement)) v->rescan = false;
        v->declaredEntry = true;
    }
    if (!DefineGlobalObject(v)) _Zv_ASSERT("DIDAzivo\\StmtInt", 385);
    v->unassigned = false;
    if (!active) v->declaredWhileInactive = true;
}

// ---------------------------------------------------------------------------
// %ACTIVATE and %DEACTIVATE.
std::optional<ActivateItem> ParseActivateItem(MacroLexer& lexer) {
    // Gives nothing for an item without a name, after moving up to the next "," or ";", so that
    // ReadList can go on with the items behind it.
    lex t = lexer.Next();
    if (t.kind != ltIdent) {
        Report(t.start, msgActivateNotName);
        lexer.Unget(t);
        SkipBefore(lexer, {ltComma, ltSemicolon});
        return std::nullopt;
    }
    // Rescan is the default: `%ACT X;` reads the ";" as the option, puts it back and leaves rescan
    // on.
    ActivateItem item{t, true};
    lex option = lexer.Next();
    if (IsMacroWord(option, {u"RESCAN"})) {
        item.rescan = true;
    } else if (IsMacroWord(option, {u"NORESCAN", u"SCAN"})) {
        item.rescan = false;
    } else if (option.kind == ltComma || option.kind == ltSemicolon) {
        lexer.Unget(option);
    } else {
        // A bad option costs only itself: the item is still returned, with rescan on.
        Report(option.start, msgBadActivateOption);
        lexer.Unget(option);
        SkipBefore(lexer, {ltComma, ltSemicolon});
    }
    return item;
}

// "x {, x} ;" with the item reader `read`; `endMessage` when an item is
// not followed by "," or ";".
template <class Read>
void ReadList(MacroLexer& lexer, int endMessage, Read&& read) {
    // The reader is called at least once, before a ";" is looked for. An empty list such as `%DCL
    // ;` therefore reaches the item reader, which reports the missing name.
    for (;;) {
        read();
        lex t = lexer.Next();
        if (t.kind == ltSemicolon) return;
        if (t.kind == ltComma) continue;
        Report(t.start, endMessage);
        lexer.Unget(t);
        SkipBefore(lexer, {ltComma, ltSemicolon});
        t = lexer.Next();
        if (t.kind == ltSemicolon) return;
        // What is left here is the end of input, since the skip stops at nothing else but "," and
        // ";".
        if (t.kind != ltComma) {
            lexer.Unget(t);
            return;
        }
    }
}

}  // namespace

std::vector<lex> ParseNameList(MacroLexer& lexer) {
    std::vector<lex> names;
    for (;;) {
        lex t = lexer.Next();
        if (t.kind != ltIdent) {
            Report(t.start, msgNameListNotName);
            lexer.Unget(t);
            SkipBefore(lexer, {ltComma, ltSemicolon});
            return names;
        }
        names.push_back(t);
        t = lexer.Next();
        if (t.kind == ltSemicolon) return names;
        if (t.kind == ltComma) continue;
        // One stray token does not end the list: `A B, C;` is reported at the B, which is dropped,
        // and gives A and C.
        Report(t.start, msgNameListEnd);
        lexer.Unget(t);
        SkipBefore(lexer, {ltComma, ltSemicolon});
        t = lexer.Next();
        if (t.kind != ltComma) {
            if (t.kind != ltSemicolon) lexer.Unget(t);
            return names;
        }
    }
}

namespace {

// ---------------------------------------------------------------------------
// Listing statements (no listing is produced) and %NOTE.
void InterpretControl(MacroLexer& lexer, MacroOutput& output, const Pos& percent) {
    lex t = lexer.Next();
    if (t.kind != ltLParen) {
        Report(t.start, msgControlNoParen);
        lexer.Unget(t);
        return SkipStatement(lexer);
    }
    lex word = lexer.Next();
    // The keyword is raised to capitals here because its text is written out again:
    // `%control(format);` gives "%CONTROL (FORMAT);" in the output.
    word.text.Upper();
    if (!IsMacroWord(word, {u"FORMAT", u"NOFORMAT"})) {
        Report(word.start, msgControlWord);
        lexer.Unget(word);
        return SkipStatement(lexer);
    }
    const String text = String(u"%CONTROL (") + word.text + u");";
    // The text is put together afresh but carries the source range of the statement, from its "%"
    // to the end of its ";".
    auto pass = [&](const lex& end) {
        if (!lexer.skipping) output.EmitText(text.view(), percent, end.stop);
    };
    t = lexer.Next();
    if (t.kind == ltRParen) {
        t = lexer.Next();
        if (t.kind == ltSemicolon) return pass(t);
        Report(t.start, msgControlEnd);
    } else if (t.kind == ltSemicolon) {
        // Only the ")" is missing and the meaning is clear, so the statement is passed on and then
        // reported.
        pass(t);
        return Report(t.start, msgControlParenMissing);
    } else {
        Report(t.start, msgControlWordEnd);
    }
    lexer.Unget(t);
    SkipStatement(lexer);
}

// Checks the form alone; the count has no effect on the output.
void InterpretSkip(MacroLexer& lexer) {
    lex t = lexer.Next();
    if (t.kind == ltSemicolon) return;
    if (t.kind != ltLParen) {
        Report(t.start, msgSkipForm);
        lexer.Unget(t);
        return SkipStatement(lexer);
    }
    lex count = lexer.Next();
    if (count.kind != ltNumber) {
        Report(t.start, msgSkipNotNumber);
        lexer.Unget(count);
        return SkipStatement(lexer);
    }
    // The test is on the digits written, not on the value: "999" passes and "1000" is reported.
    // Reading goes on in either case.
    if (count.text.len() > 3) Report(count.start, msgSkipCountLong);
    t = lexer.Next();
    if (t.kind == ltSemicolon) return Report(t.start, msgSkipParenMissing);
    if (t.kind == ltRParen) {
        t = lexer.Next();
        if (t.kind == ltSemicolon) return;
        Report(t.start, msgSkipEnd);
    } else {
        Report(t.start, msgSkipNumberEnd);
    }
    lexer.Unget(t);
    SkipStatement(lexer);
}

void InterpretPageOrPrint(MacroLexer& lexer, const lex& keyword) {
    lex t = lexer.Next();
    if (t.kind == ltSemicolon) return;
    Report(t.start, msgListingEnd, keyword.text);
    lexer.Unget(t);
    SkipStatement(lexer);
}

}  // namespace

// Every path reads through the ";" or up to the end of input, so the caller has nothing left to
// skip. No result means there is no message expression to evaluate.
std::optional<NoteArguments> ParseNoteArguments(MacroLexer& lexer, bool active) {
    lex t = lexer.Next();
    if (t.kind != ltLParen) {
        Report(t.start, msgNoteNoParen);
        lexer.Unget(t);
        SkipStatement(lexer);
        return std::nullopt;
    }
    NoteArguments args;
    args.message = ParseMacroExpression(lexer, MacroType(mtChar), active);
    if (!args.message) {
        SkipStatement(lexer);
        return std::nullopt;
    }
    // The code is optional: without a "," it stays null and the caller takes 0.
    t = lexer.Next();
    if (t.kind == ltComma) {
        args.code = ParseMacroExpression(lexer, MacroType(mtFixed), active);
        t = lexer.Next();
    }
    if (t.kind != ltRParen) {
        Report(t.start, msgNoteArgumentsEnd);
        lexer.Unget(t);
        SkipStatement(lexer);
        // The arguments are complete although the ")" is missing, so the note is still given
        // beside the error.
        return args;
    }
    ExpectMacroStatementEnd(lexer, msgNoteEnd);
    return args;
}

namespace {

void InterpretNote(MacroLexer& lexer, const Pos& percent, bool active) {
    const std::optional<NoteArguments> args = ParseNoteArguments(lexer, active);
    // The arguments are parsed before this test so that a note that is passed over is still read
    // to its end. Its expressions are evaluated only past this point.
    if (!active || !args || lexer.skipping) return;
    const String text = args->message->Evaluate().text;
    int code = args->code ? args->code->Evaluate().fixed : 0;
    // The accepted codes are 0, 4, 8, 12 and 16. Another value, such as 5, is reported and the
    // note goes out with code 0.
    if (code != 0 && code != 4 && code != 8 && code != 12 && code != 16) {
        Report(percent, msgNoteCode);
        code = 0;
    }
    ErrorTable->ErrorSev(percent.ToFC(), NoteSeverity(code), msgNote, text, Whole(code));
}

// ---------------------------------------------------------------------------
// %INCLUDE member {, member} ;
void SkipMemberRest(MacroLexer& lexer) {
    // The ")" is consumed as part of the member; a ",", ";" or the end of input goes back for
    // ParseIncludeList, which continues or ends the list on it.
    for (lex t = lexer.Next();; t = lexer.Next()) {
        if (t.kind == ltRParen) return;
        if (t.kind == ltComma || t.kind == ltSemicolon || t.kind == ltEOF) {
            lexer.Unget(t);
            return;
        }
    }
}

// The identifier inside "( name )"; the "(" is read.
std::optional<lex> ParenthesisedMember(MacroLexer& lexer, const lex& at) {
    lex v = lexer.Next();
    if (v.kind != ltIdent) {
        Report(at.start, msgIncludeNotMember);
        lexer.Unget(v);
        SkipMemberRest(lexer);
        return std::nullopt;
    }
    lex w = lexer.Next();
    // The name is known by now, so the member is kept although its ")" is missing or other text
    // comes before it.
    if (w.kind != ltRParen) {
        Report(w.start, msgIncludeParenEnd);
        lexer.Unget(w);
        SkipMemberRest(lexer);
    }
    v.text = lexer.Buffer().WrittenText(v);
    return v;
}

std::optional<lex> ParseIncludeMember(MacroLexer& lexer) {
    lex t = lexer.Next();
    if (t.kind == ltIdent) {
        // One token more tells `A` from `LIB(A)`. The second form is reported, but the member in
        // the parentheses is still included.
        lex u = lexer.Next();
        if (u.kind != ltLParen) {
            lexer.Unget(u);
            // The member is looked up as written: file names may differ in case alone.
            t.text = lexer.Buffer().WrittenText(t);
            return t;
        }
        Report(u.start, msgIncludeDdname);
        return ParenthesisedMember(lexer, t);
    }
    if (t.kind == ltString) {
        t.text = normalize(t.text);
        return t;
    }
    if (t.kind == ltLParen) return ParenthesisedMember(lexer, t);
    Report(t.start, msgIncludeNotMember);
    lexer.Unget(t);
    SkipBefore(lexer, {ltComma, ltSemicolon});
    return std::nullopt;
}

}  // namespace

std::vector<lex> ParseIncludeList(MacroLexer& lexer) {
    std::vector<lex> members;
    for (;;) {
        if (std::optional<lex> member = ParseIncludeMember(lexer)) members.push_back(*member);
        lex t = lexer.Next();
        if (t.kind == ltComma) continue;
        if (t.kind == ltSemicolon) return members;
        Report(t.start, msgIncludeMemberEnd);
        lexer.Unget(t);
        // Unlike the lists of %DECLARE and %ACTIVATE, this one gives up at a missing ",": `A B,
        // C;` includes A alone.
        SkipStatement(lexer);
        return members;
    }
}

namespace {

void InterpretInclude(MacroLexer& lexer, MacroOutput& output, const Pos& percent, bool executing,
                      std::vector<lex>& pending) {
    // The list is read up to its ";" before a member is run, so the including text stands after
    // the statement when it is taken up again.
    const std::vector<lex> members = ParseIncludeList(lexer);
    if (executing) IncludeMembers(lexer, output, members, percent, pending);
}

// ---------------------------------------------------------------------------
// %IF condition %THEN unit [%ELSE unit]; a unit is one %-statement.
void Interpret(const std::vector<lex>& labels, MacroLexer& lexer, MacroOutput& output, const Pos& percentPos,
               std::vector<lex>& pending);


// "%" keyword, then the "%" that starts the unit (left to read).
bool MatchPercentKeyword(MacroLexer& lexer, const char16_t* keyword, bool required) {
    // With `required` false, a "%" that does not begin the keyword is no error, and the lexer is
    // left as it was found. This is how %IF looks for an optional %ELSE without disturbing the
    // statement that follows.
    lex percent = lexer.Next();
    if (percent.kind != ltPercent) {
        if (required) Report(percent.start, msgPercentKeywordMissing, String(keyword));
        lexer.Unget(percent);
        return false;
    }
    lex word = lexer.Next();
    if (!IsMacroWord(word, {keyword})) {
        if (required) Report(word.start, msgPercentKeywordMissing, String(keyword));
        // Tokens put back are read again in the reverse order, so the word goes back before its
        // "%".
        lexer.Unget(word);
        lexer.Unget(percent);
        return false;
    }
    // A look at the unit's first token: it stays in the lexer for RunUnit, which reads the "%"
    // itself.
    lex unit = lexer.Next();
    lexer.Unget(unit);
    if (unit.kind == ltPercent) return true;
    Report(unit.start, msgUnitMissing, String(keyword));
    return false;
}

// Runs the unit that starts at the next "%" with the pending target given.
void RunUnit(MacroLexer& lexer, MacroOutput& output, std::vector<lex>& pending) {
    const lex percent = lexer.Next();
    // Lives until the unit has been interpreted, so that units within units add up. The "%" is its
    // position.
    StatementNestingLevel level(percent.start);
    const std::vector<lex> labels = ParseLabelPrefixes(lexer);
    Interpret(labels, lexer, output, percent.start, pending);
}

// Reads the unit without effect: a target no label has, output suppressed.
// A group it opens is tracked to its %END; an %END of a group around it is not taken.
void PassOverUnit(MacroLexer& lexer, MacroOutput& output) {
    std::vector<lex> none{lex(ltIdent, String(), Pos(), Pos())};
    struct Restore {
        MacroOutput& output;
        bool suppressed;
        int passOverDepth;
        // A destructor does this because a unit can also be left by an exception, and the
        // suppression must not outlast it.
        ~Restore() {
            output.suppressed = suppressed;
            Macro().passOverDepth = passOverDepth;
        }
    } restore{output, output.suppressed, Macro().passOverDepth};
    output.suppressed = true;
    Macro().passOverDepth = Macro().groupDepth;
    RunUnit(lexer, output, none);
}

// Runs one unit and passes over the other. Both have to be read in the order they stand, since the
// text after %THEN cannot be reached except through its unit.
void InterpretIf(MacroLexer& lexer, MacroOutput& output, std::vector<lex>& pending) {
    const bool active = pending.empty();
    MacroExpr* condition = ParseMacroExpression(lexer, MacroType(mtBit), active);
    if (!condition) return;
    // The condition is evaluated only when the statement is in force; while the lexer skips, it
    // counts as false.
    const bool taken = active && !lexer.skipping && IsTrue(condition->Evaluate());
    if (!MatchPercentKeyword(lexer, u"THEN", true)) return;
    if (!active) {
        // A forward %GOTO searches both units; once found, the ELSE unit is passed over.
        RunUnit(lexer, output, pending);
        if (MatchPercentKeyword(lexer, u"ELSE", false)) {
            if (pending.empty()) PassOverUnit(lexer, output);
            else RunUnit(lexer, output, pending);
        }
        return;
    }
    if (taken) RunUnit(lexer, output, pending);
    else PassOverUnit(lexer, output);
    if (!MatchPercentKeyword(lexer, u"ELSE", false)) return;
    // The passed unit gets a target list of its own. If the THEN unit ended in a forward %GOTO,
    // its label is not looked for in the ELSE unit, and the search goes on behind the %IF.
    if (taken) PassOverUnit(lexer, output);
    else RunUnit(lexer, output, pending);
}

// %GOTO label ; or %GO TO label ;
void InterpretGoto(MacroLexer& lexer, MacroOutput& output, const lex& keyword, std::vector<lex>& pending) {
    lex target = lexer.Next();
    // `%GO TO L;` reads one token more than `%GOTO L;`. In `%GO L;` the missing TO is reported and
    // L is still the target.
    if (IsMacroWord(keyword, {u"GO"})) {
        if (IsMacroWord(target, {u"TO"})) target = lexer.Next();
        else Report(target.start, msgGoWithoutTo, target.text);
    }
    if (target.kind != ltIdent) {
        Report(target.start, msgGotoNotName);
        lexer.Unget(target);
        return SkipStatement(lexer);
    }
    lex end = lexer.Next();
    if (end.kind != ltSemicolon) {
        Report(end.start, msgGotoEnd);
        lexer.Unget(end);
        return SkipStatement(lexer);
    }
    // The form is checked in any state, but a %GOTO met during a search or while skipping must not
    // jump or replace the target already sought.
    if (!pending.empty() || lexer.skipping) return;
    output.suppressed = true;
    Label* label = FindLabel(target.text);
    // A known label with a saved lexer lies behind: the jump is thrown, which leaves all the
    // nested units and groups in between at once.
    if (label && label->lexer) throw label;
    // Otherwise the label may still be ahead. From here on statements are read without effect
    // until DefineLabels meets this name and empties the list.
    pending.assign(1, target);
    ++Macro().forwardSearches;
}

// ---------------------------------------------------------------------------
struct StatementRow {
    // Spellings of one statement. The table only tells whether a word is known at the current
    // level; RunKeywordStatement chooses what to run by comparing the words again.
    std::initializer_list<const char16_t*> keywords;
    int level;  // 0: every level; 32: IBM_VISUAL_AGE_32 only
};

// In the order they are tried.
const StatementRow kStatements[] = {
    {{u"REPLACE"}, 0},          {{u"INCLUDE"}, 0},      {{u"GOTO", u"GO"}, 0},
    {{u"DECLARE", u"DCL"}, 0},  {{u"ACTIVATE", u"ACT"}, 0}, {{u"DEACTIVATE", u"DEACT"}, 0},
    {{u"CONTROL"}, 0},          {{u"SKIP"}, 0},          {{u"PAGE", u"PRINT", u"NOPRINT"}, 0},
    {{u"IF"}, 0},              {{u"DO"}, 0},            {{u"END"}, 0},
    {{u"NOTE"}, 0},            {{u"PROC", u"PROCEDURE"}, 0}, {{u"ITERATE"}, 32},
    {{u"LEAVE"}, 32},           {{u"SELECT"}, 32},
};

// A new keyword needs both a row here and a branch in RunKeywordStatement: without the row it is
// reported as unknown, even if the branch exists.
const StatementRow* FindStatement(const lex& keyword) {
    for (const StatementRow& row : kStatements)
        if ((row.level == 0 || row.level == MacroDialectLevel) && IsMacroWord(keyword, row.keywords)) return &row;
    return nullptr;
}

void RunKeywordStatement(const lex& keyword, MacroLexer& lexer, MacroOutput& output,
                         const Pos& percent, std::vector<lex>& pending, const std::vector<lex>& names,
                         const std::vector<Label*>& labels) {
    const bool active = pending.empty();
    // Some handlers get `executing`. Others get `active` and test the lexer's skipping themselves,
    // %DECLARE among them, because it records its names during a %GOTO search too.
    const bool executing = active && !lexer.skipping;
    if (IsMacroWord(keyword, {u"REPLACE"})) {
        InterpretReplace(lexer, executing);
    } else if (IsMacroWord(keyword, {u"DECLARE", u"DCL"})) {
        InterpretDeclare(lexer, active);
    } else if (IsMacroWord(keyword, {u"ACTIVATE", u"ACT"})) {
        InterpretActivate(lexer, active);
    } else if (IsMacroWord(keyword, {u"CONTROL"})) {
        InterpretControl(lexer, output, percent);
    } else if (IsMacroWord(keyword, {u"SKIP"})) {
        InterpretSkip(lexer);
    } else if (IsMacroWord(keyword, {u"PAGE", u"PRINT", u"NOPRINT"})) {
        InterpretPageOrPrint(lexer, keyword);
    } else if (IsMacroWord(keyword, {u"INCLUDE"})) {
        InterpretInclude(lexer, output, percent, executing, pending);
    } else if (IsMacroWord(keyword, {u"IF"})) {
        InterpretIf(lexer, output, pending);
    } else if (IsMacroWord(keyword, {u"GOTO", u"GO"})) {
        InterpretGoto(lexer, output, keyword, pending);
    } else if (IsMacroWord(keyword, {u"NOTE"})) {
        InterpretNote(lexer, percent, active);
    } else if (IsMacroWord(keyword, {u"DO"})) {
        InterpretDo(lexer, output, keyword, pending, labels);
    } else if (IsMacroWord(keyword, {u"END"})) {
        InterpretEnd(lexer, percent, pending);
    } else if (IsMacroWord(keyword, {u"ITERATE"})) {
        InterpretLoopControl(lexer, percent, pending, GroupRepeat::Iterate);
    } else if (IsMacroWord(keyword, {u"LEAVE"})) {
        InterpretLoopControl(lexer, percent, pending, GroupRepeat::Leave);
    } else if (IsMacroWord(keyword, {u"SELECT"})) {
        InterpretSelect(lexer, output, pending);
    } else if (IsMacroWord(keyword, {u"PROC", u"PROCEDURE"})) {
        // The labels before a procedure are its names. Interpret has not defined them as jump
        // targets, so they are handed on here.
        InterpretProcedure(names, lexer, keyword, pending);
    } else {
        // The last branch takes whatever is left, which today is DEACTIVATE. A row added to
        // kStatements without a branch above would end here and be read as a list of names.
        InterpretDeactivate(lexer, active);
    }
}

// The label object for `name` at the lexer's place: the one an earlier loop
// pass made there, reset, when that one is no longer in force; else a new one.
Label* LabelAt(const lex& name, MacroLexer& lexer) {
    const void* text = lexer.Buffer().SharedText().get();
    if (!text) return NewMacroNode<Label>();
    // The key is the address of the shared text, the read offset and the normalized name. Saved
    // copies of a buffer share the text, so the next pass of a loop comes to the same key and the
    // run does not gather a new label with each pass.
    Label*& made = Macro().labelsByPlace[{text, lexer.Buffer().ReadPosition(), NormalizeMacroName(name.text)}];
    // While the earlier label is still in force it must not be reset, since its saved lexer may be
    // jumped to; a second object then takes its place in the table.
    if (made && FindLabel(name.text) != made) *made = Label();
    else made = NewMacroNode<Label>();
    return made;
}

// Defines the labels up to the one a forward %GOTO searches; meeting it
// ends the search and the output resumes. The labels made are returned (a
// %DO marks them as its group's labels).
std::vector<Label*> DefineLabels(const std::vector<lex>& labels, MacroLexer& lexer, MacroOutput& output,
                                 std::vector<lex>& pending) {
    std::vector<Label*> defined;
    // A "?" looks ahead for a procedure: the text is read again afterwards,
    // so its labels are defined then, and none ends that search.
    if (Macro().procedureSearch) return defined;
    for (const lex& l : labels) {
        // A label defined twice is reported and keeps its first place, but it is still compared
        // with the sought target below.
        if (IsLabelDefinedHere(l.text)) {
            Report(l.start, msgLabelTwice, l.text);
        } else {
            Label* label = LabelAt(l, lexer);
            // The copy stands behind the labels and before the statement's first word, because
            // Interpret has put its look-ahead tokens back. A jump here runs the statement again
            // without defining its labels anew.
            label->lexer = Snapshot(lexer);
            label->context = std::make_unique<std::array<int, 7>>();
            label->groupDepth = Macro().groupDepth;
            if (!DefineLabel(l.text, label)) _Zv_ASSERT("DIDAzivo\\StmtInt", 821);
            defined.push_back(label);
        }
        for (const lex& wanted : pending) {
            if (wanted.text.GetFullWidth() != l.text.GetFullWidth()) continue;
            // The loop runs over `pending` itself, so after the clear it has to be left at once;
            // hence the return.
            pending.clear();
            output.suppressed = false;
            return defined;
        }
    }
    return defined;
}

}  // namespace

// ---------------------------------------------------------------------------
std::vector<lex> ParseLabelPrefixes(MacroLexer& lexer) {
    std::vector<lex> labels;
    for (;;) {
        lex name = lexer.Next();
        if (name.kind != ltIdent) {
            lexer.Unget(name);
            return labels;
        }
        lex colon = lexer.Next();
        // A name without ":" already belongs to the statement. Both tokens go back, the name last
        // so that it is read first: `A: B: X = 1;` gives A and B and leaves "X = 1;".
        if (colon.kind != ltColon) {
            lexer.Unget(colon);
            lexer.Unget(name);
            return labels;
        }
        labels.push_back(name);
    }
}

void InterpretMacroStatement(const std::vector<lex>& labels, MacroLexer& lexer, MacroOutput& output,
                             const Pos& percentPos, std::vector<lex>& pending) {
    Interpret(labels, lexer, output, percentPos, pending);
}

void RunStatementUnit(MacroLexer& lexer, MacroOutput& output, std::vector<lex>& pending) {
    RunUnit(lexer, output, pending);
}

void PassOverStatementUnit(MacroLexer& lexer, MacroOutput& output) { PassOverUnit(lexer, output); }

void SkipMacroStatement(MacroLexer& lexer) { SkipStatement(lexer); }

// Leaves the ";" or the end of input unread, so the caller can still finish the statement by its
// usual way.
void SkipMacroThroughParen(MacroLexer& lexer) {
    for (lex t = lexer.Next();; t = lexer.Next()) {
        if (t.kind == ltRParen) return;
        if (t.kind == ltSemicolon || t.kind == ltEOF) {
            lexer.Unget(t);
            return;
        }
    }
}

// Leaves the lexer behind the ";" or at the end of input. With extra text it gives one message for
// the first token and drops the rest up to the ";".
void ExpectMacroStatementEnd(MacroLexer& lexer, int message) {
    lex t = lexer.Next();
    if (t.kind == ltSemicolon) return;
    Report(t.start, message);
    lexer.Unget(t);
    SkipStatement(lexer);
}


std::unique_ptr<MacroLexer> SaveMacroLexer(MacroLexer& lexer) { return Snapshot(lexer); }

namespace {

// While a target is pending the statement is read and its declarations
// recorded, and nothing else takes effect. The expression nodes it makes
// are released when it ends: a loop runs the same statements again.
void Interpret(const std::vector<lex>& labels, MacroLexer& lexer, MacroOutput& output, const Pos& percentPos,
               std::vector<lex>& pending) {
    const MacroNodeScope nodes;
    lex t0 = lexer.Next();
    bool isProcDef = false;
    // PROC can also be a variable: `%PROC = 1;` is an assignment and its labels are ordinary ones,
    // while any other token after the word makes it a procedure definition.
    if (IsMacroWord(t0, {u"PROC", u"PROCEDURE"})) {
        lex t1 = lexer.Next();
        isProcDef = t1.kind != ltEqual;
        lexer.Unget(t1);
    }
    lexer.Unget(t0);
    std::vector<Label*> defined;
    if (!isProcDef) defined = DefineLabels(labels, lexer, output, pending);
    // Must follow DefineLabels: meeting the sought label there empties `pending`, so the statement
    // that carries the label already takes effect.
    const bool active = pending.empty();
    // Statements passed over are not counted; those run again by a loop or a jump are counted each
    // time.
    if (active && !lexer.skipping) CountMacroStep(percentPos);

    lex t = lexer.Next();
    // A statement of nothing but labels, or a bare `%;`, ends here and leaves no trace record.
    if (t.kind == ltSemicolon) return;
    if (t.kind != ltIdent) {
        Report(t.start, msgUnknownStatement, t.text);
        lexer.Unget(t);
        SkipStatement(lexer);
        return;
    }
    // The token after the name is looked at before the keywords are, so a variable may bear a
    // keyword's name: `%SKIP = 2;` is an assignment, `%SKIP(2);` the listing statement.
    lex t2 = lexer.Next();
    if (t2.kind == ltEqual) {
        SimpleAssignment(lexer, t, active);
    } else if (t2.kind == ltLParen && TryElementAssignment(lexer, t, t2, active)) {
    } else {
        lexer.Unget(t2);
        const StatementRow* row = FindStatement(t);
        // PROCESS has no row in the table, so without this test it would be reported as an unknown
        // statement on every line.
        if (!row && IsMacroWord(t, {u"PROCESS"})) {
            PassOverMisplacedProcess(percentPos, t, lexer);
            return;
        }
        if (!row) {
            Report(t.start, msgUnknownStatement, t.text);
            SkipStatement(lexer);
        } else {
            RunKeywordStatement(t, lexer, output, percentPos, pending, labels, defined);
            // The member runner traces an inclusion itself; a forward %GOTO leaves no
            // record, nor does a statement that ends a group's pass.
            if (IsMacroWord(t, {u"INCLUDE"}) || (active && !pending.empty()) || GroupBodyEnded(lexer)) return;
        }
    }
    if (MacroTreeInfo* trace = Trace()) trace->AddMacroStmt(t);
}

}  // namespace

std::vector<std::unique_ptr<MacroVariable>> ParseDeclareList(MacroLexer& lexer) {
    std::vector<std::unique_ptr<MacroVariable>> records;
    // The items keep their order here; only the names within one parenthesised item come reversed
    // from ParseDeclareItem.
    ReadList(lexer, msgDeclareItemEnd, [&] {
        std::vector<std::unique_ptr<MacroVariable>> item = ParseDeclareItem(lexer);
        std::move(item.begin(), item.end(), std::back_inserter(records));
    });
    return records;
}

// A declaration run again (in a loop) redeclares its names: its records are
// freed with the statement instead of staying in the run's pool.
void InterpretDeclare(MacroLexer& lexer, bool active) {
    // The whole list is parsed before the first name is defined. While skipping, the records are
    // simply freed.
    std::vector<std::unique_ptr<MacroVariable>> records = ParseDeclareList(lexer);
    if (lexer.skipping) return;
    // Names are defined one by one, so in `%DCL X CHAR, X FIXED;` the second X meets the first and
    // goes through Redeclare. A record is adopted by the pool only when its name is new.
    for (std::unique_ptr<MacroVariable>& v : records) {
        if (MacroVariable* e = FindMacroObject(v->name.text)) Redeclare(e, v.get(), lexer, active);
        else DeclareNew(Macro().pool.Adopt(std::move(v)), lexer, active);
    }
}

// The variable a statement makes for `name` (a %REPLACE, an assignment or a
// %DO to an undeclared name) at the lexer's place: the one an earlier loop
// pass made there, made anew in the same object (the name is not in force any
// more: its pass's name level was left), else a new one.
MacroVariable* VariableAt(const lex& name, const MacroType& type, MacroLexer& lexer) {
    const void* text = lexer.Buffer().SharedText().get();
    if (!text) return NewMacroNode<MacroVariable>(type, name);
    MacroVariable*& made =
        Macro().variablesByPlace[{text, lexer.Buffer().ReadPosition(), NormalizeMacroName(name.text)}];
    // operator[] has just made an empty entry for a place not seen before; the assignment fills
    // it, so the next pass finds the object.
    if (!made) return made = NewMacroNode<MacroVariable>(type, name);
    // The old object has to be destroyed before a new one is built in its storage, or what its
    // members own would be lost. The address stays the same, so the table entry needs no change.
    std::destroy_at(made);
    return std::construct_at(made, type, name);
}

void InterpretActivate(MacroLexer& lexer, bool active) {
    const std::vector<ActivateItem> items = ParseActivateList(lexer);
    // The list has been read to its end by now, so leaving here keeps the lexer in step with the
    // text.
    if (!active || lexer.skipping) return;
    for (const ActivateItem& item : items) {
        if (MacroVariable* e = FindMacroObject(item.name.text)) {
            // An array cannot be put in place of a name as a whole, so it is reported and its
            // flags stay.
            if (e->dimensioned) {
                Report(item.name.start, msgActivateArray, item.name.text);
            } else {
                e->active = true;
                e->rescan = item.rescan;
            }
        } else if (const MacroRoutine* b = DeclareBuiltin(item.name.text)) {
            auto* v = NewMacroNode<MacroVariable>(MacroVariable::ProcedureTag{}, item.name, b);
            // Marked implicit because no %DECLARE has named it. Once defined, the builtin is found
            // as an ordinary object by later statements.
            v->implicit = v->active = v->rescan = true;
            if (!DefineGlobalObject(v)) _Zv_ASSERT("DIDAzivo\\StmtInt", 448);
        } else {
            Report(item.name.start, msgActivateUnknown, item.name.text);
            // After the message the name is made all the same, as an implicit CHAR variable. A
            // second %ACTIVATE of it is then not reported, and a later %DECLARE can still set its
            // type.
            auto* v = NewMacroNode<MacroVariable>(MacroType(mtChar), item.name);
            v->rescan = item.rescan;
            v->active = v->implicit = true;
            v->unassigned = false;
            if (!DefineObject(v)) _Zv_ASSERT("DIDAzivo\\StmtInt", 457);
        }
    }
}

void InterpretDeactivate(MacroLexer& lexer, bool active) {
    const std::vector<lex> names = ParseNameList(lexer);
    if (!active || lexer.skipping) return;
    for (const lex& n : names) {
        if (MacroVariable* e = FindMacroObject(n.text)) {
            if (e->dimensioned) Report(n.start, msgDeactivateArray, n.text);
            else e->active = false;
        } else if (const MacroRoutine* b = DeclareBuiltin(n.text)) {
            // A builtin not named before gets an object just to hold the inactive state; with no
            // object there would be nothing to mark as switched off.
            auto* v = NewMacroNode<MacroVariable>(MacroVariable::ProcedureTag{}, n, b);
            v->implicit = true;
            v->active = false;
            if (!DefineGlobalObject(v)) _Zv_ASSERT("DIDAzivo\\StmtInt", 490);
        } else {
            // Unlike %ACTIVATE, this makes no variable for an unknown name, so each further
            // %DEACTIVATE of it is reported again.
            Report(n.start, msgDeactivateUnknown, n.text);
        }
    }
}

std::vector<ActivateItem> ParseActivateList(MacroLexer& lexer) {
    std::vector<ActivateItem> items;
    ReadList(lexer, msgActivateItemEnd, [&] {
        // An item without a name has been reported by its reader and is left out; the items behind
        // it still count.
        if (auto item = ParseActivateItem(lexer)) items.push_back(*item);
    });
    return items;
}
