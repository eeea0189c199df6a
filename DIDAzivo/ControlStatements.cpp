#include "DIDAzivo/ControlStatements.h"

#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "DIDAzivo/ExprParser.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroReport.h"
#include "DIDAzivo/MacroState.h"
#include "DIDAzivo/OpenText.h"
#include "DIDAzivo/StatementInterpreter.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace {

enum ControlMessage : int {
    msgSelectEndNoSemicolon = 5517,
    msgDoSpecEnd = 5523,
    msgEndNoSemicolon = 5524,
    msgDoNoEqual = 5532,
    msgGroupNotEnded = 5538,
    msgEndLabelInactive = 5559,
    msgEndLabelTooDeep = 5560,
    msgExpressionMissing = 5571,
    msgUnitMissing = 5572,
    msgControlNotFixed = 5589,
    msgDoNotName = 5591,
    msgEndNotLabel = 5619,
    msgControlUndeclared = 5628,
    msgLoopConditionEnd = 5916,
    msgDoFormNotRun = 5917,
    msgWhenParenEnd = 5970,
    msgWhenNoParen = 5971,
    msgClauseExpected = 5972,
    msgWhenAfterOtherwise = 5973,
    msgSelectEnd = 5974,
    msgSelectParenEnd = 5975,
    msgSelectNoParen = 5976,
    msgSelectAbandoned = 5977,
    msgSelectUnended = 5978,
    msgLoopOverflow = 9172,
};

// %ITERATE and %LEAVE differ only in their numbers.
struct LoopControlMessages {
    int notLabel, notLoop, tooDeep, end;
};
constexpr LoopControlMessages kIterateMessages{5957, 5959, 5961, 5963};
constexpr LoopControlMessages kLeaveMessages{5958, 5960, 5962, 5964};

bool IsWord(const lex& token, const char16_t* word) {
    return token.kind == ltIdent && NormalizeMacroName(token.text) == NormalizeMacroName(String(word));
}

// Hands the repeat to the group body it was read directly in, else throws it.
void EndGroupPass(const MacroLexer& lexer, GroupRepeat repeat) {
    GroupBody* body = Macro().groupBody;
    if (!body || body->lexer != &lexer || body->statementNesting != Macro().statementNesting) throw repeat;
    body->repeat = std::move(repeat);
}

// A forward %GOTO search (a named target) neither runs nor tracks groups;
// the anonymous target of a unit read without effect tracks them.
bool NamedSearch(const std::vector<lex>& pending) { return !pending.empty() && !pending.front().text.isEmpty(); }


// KEYWORD ( condition )
MacroExpr* ParseLoopCondition(MacroLexer& lexer, const char16_t* keyword, bool active) {
    lex t = lexer.Next();
    if (!IsWord(t, keyword)) {
        lexer.Unget(t);
        return nullptr;
    }
    lex paren = lexer.Next();
    if (paren.kind != ltLParen) {
        lexer.Unget(paren);
        lexer.Unget(t);
        return nullptr;
    }
    MacroExpr* condition = ParseMacroExpression(lexer, MacroType(mtBit), active);
    lex close = lexer.Next();
    if (close.kind != ltRParen) {
        Report(close.start, msgLoopConditionEnd, String(keyword), close.text);
        lexer.Unget(close);
    }
    return condition;
}

// WHILE and UNTIL, each at most once, in either order.
bool ParseWhileUntil(MacroLexer& lexer, DoHeader& header, bool active) {
    if ((header.whileCondition = ParseLoopCondition(lexer, u"WHILE", active))) {
        header.untilCondition = ParseLoopCondition(lexer, u"UNTIL", active);
        return true;
    }
    if (!(header.untilCondition = ParseLoopCondition(lexer, u"UNTIL", active))) return false;
    header.whileCondition = ParseLoopCondition(lexer, u"WHILE", active);
    return true;
}

}  // namespace

std::optional<DoHeader> ParseDoHeader(MacroLexer& lexer, bool active) {
    DoHeader header;
    if (ParseWhileUntil(lexer, header, active)) return header;
    lex t = lexer.Next();
    if (IsWord(t, u"LOOP")) {
        lex next = lexer.Next();
        lexer.Unget(next);
        if (next.kind == ltSemicolon) {
            header.loop = true;
            return header;
        }
    }
    if (t.kind != ltIdent) {
        Report(t.start, msgDoNotName);
        lexer.Unget(t);
        return std::nullopt;
    }
    header.control = t;
    lex equal = lexer.Next();
    if (equal.kind != ltEqual) {
        Report(equal.start, msgDoNoEqual);
        lexer.Unget(equal);
        return std::nullopt;
    }
    auto fixed = [&] { return ParseMacroExpression(lexer, MacroType(mtFixed), active); };
    if (!(header.initial = fixed())) return std::nullopt;
    lex w = lexer.Next();
    if (IsWord(w, u"BY") || IsWord(w, u"TO")) {
        const bool byFirst = IsWord(w, u"BY");
        (byFirst ? header.by : header.to) = fixed();
        lex second = lexer.Next();
        if (IsWord(second, byFirst ? u"TO" : u"BY")) (byFirst ? header.to : header.by) = fixed();
        else lexer.Unget(second);
    } else if (IsWord(w, u"REPEAT")) {
        header.repeat = fixed();
    } else {
        lexer.Unget(w);
    }
    ParseWhileUntil(lexer, header, active);
    return header;
}

namespace {

// ---------------------------------------------------------------------------
// A counted loop: the control variable, stepped by BY and tested against TO.
struct LoopControl {
    MacroVariable* variable = nullptr;
    int to = 0;
    int by = 0;
    bool hasTo = false;
    bool hasBy = false;
    bool evaluated = false;

    bool overflowed = false;  // the step would leave the FIXED range: the loop ends

    int Value() const { return variable->value ? variable->value->fixed : 0; }
    // Without TO the body runs once.
    bool Test() const {
        if (!hasTo || overflowed) return false;
        return hasBy && by > 0 ? Value() <= to : Value() >= to;
    }
    bool FirstTest() const { return !hasTo || Test(); }
    // A step past the FIXED range is reported at `at` once and leaves the value as it is.
    void Step(const Pos& at) {
        if (!hasBy || overflowed) return;
        const long long next = (long long)Value() + by;
        if (!InFixedRange(next)) {
            overflowed = true;
            Report(at, msgLoopOverflow, variable->name.text, Whole(Value()));
            return;
        }
        variable->value = MacroValue(int(next));
    }
};

// One %DO group from its statement to its %END. The body is read on the
// statement's own lexer, which is put back at the body's start for every
// further pass. Each pass has its own name level (labels of the body are
// defined again in the next pass); whichever way the group ends, its labels are released and
// the group depth, the name levels and the lexer's silence are restored.
class DoGroup {
public:
    DoGroup(MacroLexer& lexer, MacroOutput& output, std::vector<lex>& pending, const lex& keyword,
            const std::vector<Label*>& labels)
        : lexer_(lexer), out_(output), pending_(pending), keyword_(keyword), labels_(labels),
          entrySkipping_(lexer.skipping), nameLevel_(CurrentNameLevel()), depth_(++Macro().groupDepth),
          start_(SaveMacroLexer(lexer)) {
        for (Label* label : labels_) {
            label->isLoop = true;
            label->level = depth_;
        }
    }
    ~DoGroup() {
        for (Label* label : labels_) label->isLoop = false;
        Macro().groupDepth = depth_ - 1;
        LeaveScopes();
        lexer_.skipping = entrySkipping_;
    }
    DoGroup(const DoGroup&) = delete;
    DoGroup& operator=(const DoGroup&) = delete;

    void Run(const std::optional<DoHeader>& header) {
        if (pending_.empty() && header && header->control && !lexer_.skipping) SetUpLoop(*header);
        // A loop whose test fails at once reads its body silently, up to its %END.
        if (loop_.evaluated && !loop_.FirstTest()) StartExitScan(true);
        for (;;) {
            std::optional<GroupRepeat> repeat = RunPass();
            if (!repeat || !Resume(*repeat)) return;
        }
    }

private:
    void SetUpLoop(const DoHeader& h) {
        if (h.to) {
            loop_.to = h.to->Evaluate().fixed;
            loop_.hasTo = true;
        }
        if (h.by) {
            loop_.by = h.by->Evaluate().fixed;
            loop_.hasBy = true;
        } else if (loop_.hasTo) {
            loop_.by = 1;
            loop_.hasBy = true;
        }
        const lex& name = *h.control;
        MacroVariable* v = FindMacroObject(name.text);
        if (!v) {
            Report(name.start, msgControlUndeclared, name.text);
            v = VariableAt(name, MacroType(mtFixed), lexer_);
            if (!DefineObject(v)) _Zv_ASSERT("DIDAzivo\\CtrlStmtInt", 1);
        }
        if (v->typeCode != mtFixed || v->dimensioned) EndMacroRun(name.start, msgControlNotFixed, name.text);
        v->value = MacroValue(h.initial->Evaluate().fixed);
        v->unassigned = false;
        loop_.variable = v;
        loop_.evaluated = true;
    }

    // Reads the body once; the repeat that ended it, or none when the
    // input ended first.
    std::optional<GroupRepeat> RunPass() {
        EnterNameLevel();
        const int searches = Macro().forwardSearches;
        // Reading the body again after %ITERATE or %LEAVE only finds its end:
        // what was read before is not reported twice.
        struct Quiet {
            bool on;
            explicit Quiet(bool quiet) : on(quiet) {
                if (on) ErrorTable->Suspend();
            }
            ~Quiet() {
                if (on) ErrorTable->Resume();
            }
        } quiet(exitScan_ && !exitSteps_);
        GroupBody body{&lexer_, Macro().statementNesting, std::nullopt};
        struct Current {
            GroupBody* outer = Macro().groupBody;
            explicit Current(GroupBody& body) { Macro().groupBody = &body; }
            ~Current() { Macro().groupBody = outer; }
        } current(body);
        try {
            ScanMacroBlock(lexer_, out_, pending_);
        } catch (GroupRepeat& repeat) {
            LeaveScopes();
            return repeat;
        }
        LeaveScopes();
        if (body.repeat) return body.repeat;
        // A forward %GOTO out of the group is not an unended group.
        if (Macro().forwardSearches == searches) Report(keyword_.start, msgGroupNotEnded);
        return std::nullopt;
    }

    // True when another pass follows.
    bool Resume(const GroupRepeat& repeat) {
        const bool outer = repeat.depth != depth_;
        const bool passingOver = !pending_.empty() || !repeat.pending.empty();
        if (passingOver || exitScan_) {
            if (exitScan_ && exitSteps_ && repeat.kind == GroupRepeat::End && loop_.evaluated) loop_.Step(keyword_.start);
            if (outer) throw repeat;
            return false;
        }
        switch (repeat.kind) {
        case GroupRepeat::Iterate:
            if (outer) throw repeat;
            if (StepAndTest()) return Rewind();
            return StartExitScan(false);
        case GroupRepeat::Leave:
            if (outer) throw repeat;
            return StartExitScan(false);
        default:
            // An %END naming an outer group closes this one with its own step first.
            if (StepAndTest()) return Rewind();
            if (outer) throw repeat;
            return false;
        }
    }

    bool StepAndTest() {
        if (!loop_.evaluated) return false;
        loop_.Step(keyword_.start);
        return loop_.Test();
    }

    bool Rewind() {
        ResumeLexerAt(lexer_, *start_);
        lexer_.skipping = entrySkipping_;
        return true;
    }

    // The body is read once more without effect to find the group's %END;
    // `stepAtEnd`: that %END still steps the control variable.
    bool StartExitScan(bool stepAtEnd) {
        if (!stepAtEnd) ResumeLexerAt(lexer_, *start_);
        exitScan_ = true;
        exitSteps_ = stepAtEnd;
        lexer_.skipping = true;
        return true;
    }

    void LeaveScopes() {
        while (CurrentNameLevel() > nameLevel_) LeaveNameLevel();
    }

    MacroLexer& lexer_;
    MacroOutput& out_;
    std::vector<lex>& pending_;
    const lex& keyword_;
    const std::vector<Label*>& labels_;
    const bool entrySkipping_;
    const unsigned nameLevel_;
    const int depth_;
    std::unique_ptr<MacroLexer> start_;
    LoopControl loop_;
    bool exitScan_ = false;
    bool exitSteps_ = false;
};

// The depth a label operand names (`messages` while executing); `depth` is
// left when the label names no group around the statement.
void ReadGroupLabel(const lex& name, bool active, const LoopControlMessages& messages, int& depth) {
    const Label* label = FindLabel(name.text);
    if (!label) {
        if (active) Report(name.start, messages.notLabel, name.text);
    } else if (!label->isLoop) {
        if (active) Report(name.start, messages.notLoop, name.text);
    } else if (label->level > Macro().groupDepth) {
        if (active) Report(name.start, messages.tooDeep, name.text);
    } else {
        depth = label->level;
    }
}

constexpr LoopControlMessages kEndMessages{msgEndNotLabel, msgEndLabelInactive, msgEndLabelTooDeep, msgEndNoSemicolon};

// ---------------------------------------------------------------------------
// %SELECT helpers.

// Expects a token of `kind`; otherwise reports `message` at it and skips the statement.
bool Expect(MacroLexer& lexer, lextype kind, int message) {
    lex t = lexer.Next();
    if (t.kind == kind) return true;
    Report(t.start, message);
    lexer.Unget(t);
    SkipMacroStatement(lexer);
    return false;
}

// An operand of a comparison, in its own type.
MacroExpr* ParseSelectOperand(MacroLexer& lexer, bool active) {
    const Pos at = lexer.GetPos();
    MacroExpr* e = ParseMacroExpression(lexer, MacroType(mtChar), active);
    if (!e) {
        Report(at, msgExpressionMissing);
        SkipMacroStatement(lexer);
        return nullptr;
    }
    if (e->kind == mkConv) e = static_cast<ConvExpr*>(e)->operand;
    return e;
}

// The clause keyword must be followed by the "%" of its statement.
bool UnitFollows(MacroLexer& lexer, const lex& keyword) {
    lex t = lexer.Next();
    lexer.Unget(t);
    if (t.kind == ltPercent) return true;
    Report(t.start, msgUnitMissing, keyword.text);
    SkipMacroStatement(lexer);
    return false;
}

class SelectGroup {
public:
    SelectGroup(MacroLexer& lexer, MacroOutput& output, std::vector<lex>& pending)
        : lexer_(lexer), out_(output), pending_(pending), active_(pending.empty()),
          executing_(active_ && !lexer.skipping) {}

    void Run() {
        if (!Expect(lexer_, ltLParen, msgSelectNoParen)) return;
        selector_ = ParseSelectOperand(lexer_, active_);
        if (!selector_ || !Expect(lexer_, ltRParen, msgSelectParenEnd) || !Expect(lexer_, ltSemicolon, msgSelectEnd))
            return;
        while (Clause()) {
        }
    }

private:
    // False when the group has ended.
    bool Clause() {
        lex percent = lexer_.Next();
        if (percent.kind == ltEOF) {
            Report(percent.start, msgSelectUnended);
            lexer_.Unget(percent);
            return false;
        }
        lex word = percent.kind == ltPercent ? lexer_.Next() : percent;
        if (percent.kind == ltPercent && IsWord(word, u"WHEN")) return When(word);
        if (percent.kind == ltPercent && IsWord(word, u"OTHERWISE")) return Otherwise(word);
        if (percent.kind == ltPercent && IsWord(word, u"END")) {
            Expect(lexer_, ltSemicolon, msgSelectEndNoSemicolon);
            return false;
        }
        Report(word.start, msgClauseExpected);
        if (word.kind == ltEOF) lexer_.Unget(word);
        else SkipMacroStatement(lexer_);
        Report(lexer_.LastStop(), msgSelectAbandoned);
        return false;
    }

    bool When(const lex& keyword) {
        if (!Expect(lexer_, ltLParen, msgWhenNoParen)) return true;
        MacroExpr* value = ParseSelectOperand(lexer_, active_);
        if (!value || !Expect(lexer_, ltRParen, msgWhenParenEnd) || !UnitFollows(lexer_, keyword)) return true;
        if (otherwiseSeen_) {
            Report(keyword.start, msgWhenAfterOtherwise);
            PassOverStatementUnit(lexer_, out_);
            return true;
        }
        const bool matches = executing_ && !done_ && IsTrue(BuildEquals(selector_, value, keyword.start)->Evaluate());
        RunOrPassOver(matches);
        return true;
    }

    bool Otherwise(const lex& keyword) {
        if (!UnitFollows(lexer_, keyword)) return true;
        otherwiseSeen_ = true;
        RunOrPassOver(executing_ && !done_);
        return true;
    }

    // While a forward %GOTO searches, every clause is searched until the label is met.
    void RunOrPassOver(bool run) {
        if (run || (!active_ && !pending_.empty())) {
            RunStatementUnit(lexer_, out_, pending_);
            done_ = done_ || run;
        } else {
            PassOverStatementUnit(lexer_, out_);
        }
    }

    MacroLexer& lexer_;
    MacroOutput& out_;
    std::vector<lex>& pending_;
    const bool active_;
    const bool executing_;
    MacroExpr* selector_ = nullptr;
    bool done_ = false;
    bool otherwiseSeen_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------
void InterpretDo(MacroLexer& lexer, MacroOutput& output, const lex& keyword, std::vector<lex>& pending,
                 const std::vector<Label*>& labels) {
    const bool active = pending.empty();
    std::optional<DoHeader> header;
    lex t = lexer.Next();
    if (t.kind != ltSemicolon) {
        lexer.Unget(t);
        header = ParseDoHeader(lexer, active);
        if (!header) {
            SkipMacroStatement(lexer);
        } else {
            lex end = lexer.Next();
            if (end.kind != ltSemicolon) {
                Report(end.start, msgDoSpecEnd);
                lexer.Unget(end);
                SkipMacroStatement(lexer);
            }
            if (!header->Supported()) Report(keyword.start, msgDoFormNotRun);
        }
    }
    if (NamedSearch(pending)) return;
    StatementNestingLevel level(keyword.start);
    DoGroup group(lexer, output, pending, keyword, labels);
    group.Run(header);
}

void InterpretEnd(MacroLexer& lexer, const Pos& percent, const std::vector<lex>& pending) {
    const bool active = pending.empty();
    int depth = Macro().groupDepth;
    lex t = lexer.Next();
    if (t.kind == ltIdent) {
        ReadGroupLabel(t, active && !lexer.skipping, kEndMessages, depth);
        t = lexer.Next();
    }
    if (t.kind != ltSemicolon) {
        Report(t.start, msgEndNoSemicolon);
        lexer.Unget(t);
        SkipMacroStatement(lexer);
    }
    if (NamedSearch(pending)) return;
    // A unit read without effect closes only the groups it opened itself.
    if (!active && depth <= Macro().passOverDepth) return;
    EndGroupPass(lexer, GroupRepeat{depth, pending, percent, GroupRepeat::End});
}

void InterpretLoopControl(MacroLexer& lexer, const Pos& percent, const std::vector<lex>& pending,
                          GroupRepeat::Kind kind) {
    const LoopControlMessages& messages = kind == GroupRepeat::Iterate ? kIterateMessages : kLeaveMessages;
    const bool active = pending.empty();
    int depth = Macro().groupDepth;
    lex t = lexer.Next();
    if (t.kind == ltIdent) {
        ReadGroupLabel(t, active && !lexer.skipping, messages, depth);
        t = lexer.Next();
    }
    if (t.kind != ltSemicolon) {
        Report(t.start, messages.end);
        lexer.Unget(t);
        SkipMacroStatement(lexer);
    }
    // Read without effect (a unit passed over, a body read to find its end): nothing happens.
    if (!active || lexer.skipping) return;
    EndGroupPass(lexer, GroupRepeat{depth, {}, percent, kind});
}

bool GroupBodyEnded(const MacroLexer& lexer) {
    const GroupBody* body = Macro().groupBody;
    return body && body->lexer == &lexer && body->repeat;
}

void InterpretSelect(MacroLexer& lexer, MacroOutput& output, std::vector<lex>& pending) {
    SelectGroup(lexer, output, pending).Run();
}
