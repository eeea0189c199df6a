#include "DIDAzivo/OpenText.h"

#include "baselib/Configuration.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/ErrorTable.h"
#include "baselib/Files.h"
#include "baselib/FileTable.h"
#include "DIDAzivo/ControlStatements.h"
#include "DIDAzivo/ExprNodes.h"
#include "DIDAzivo/ForcedMacros.h"
#include "DIDAzivo/IncludeNaming.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroOutputInline.h"
#include "DIDAzivo/MacroReport.h"
#include "DIDAzivo/MacroRun.h"
#include "DIDAzivo/MacroState.h"
#include "DIDAzivo/ProcedureCompiler.h"
#include "DIDAzivo/ReplacementSize.h"
#include "DIDAzivo/StatementInterpreter.h"
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/MacroTree/MacroTree.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <utility>

namespace {

constexpr int kReplacementTooDeep = 9153;
constexpr int kCallNotClosed = 5576;
constexpr int kArgumentNotEnded = 5584;
constexpr int kKeywordUnknown = 5592;
constexpr int kArgumentsMissing = 5600;
constexpr int kKeywordTwice = 5614;
constexpr int kStatementNotEnded = 5632;
constexpr int kNotAKeyword = 5905;
constexpr int kArgumentsDropped = 9162;
constexpr int kGotoTargetMissing = 5582;
constexpr int kNoGroupToEnd = 5535;
constexpr int kForcedNotName = 5907;
constexpr int kGotoIntoEndedInput = 9163;

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Something that is no regular file (links followed): never read, but named
// when no member is found.
bool IsOtherThanRegularFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// The member as the recursive-inclusion message names it: followed by the
// configured extensions as one text, unless it is written with one of them.
String MemberWithExtensions(const lex& name) {
    String upper = name.text;
    upper.Upper();
    for (String extension : Conf().includeExtensions) {
        extension.Upper();
        const std::u16string_view written = upper.view(), ending = extension.view();
        if (!ending.empty() && written.size() > ending.size() && written.ends_with(ending)) return name.text;
    }
    return name.text + PLICfg->GetIncludeExtensions();
}

// The extensions a missing member was tried with, for its message: ".inc,
// .pli or as written" (the name as written is tried last).
String TriedExtensions() {
    String text;
    for (const String& extension : Conf().includeExtensions) {
        if (extension.isEmpty()) continue;
        if (!text.isEmpty()) text += String(u", ");
        text += extension;
    }
    return text.isEmpty() ? String(u"none, as written") : text + String(u" or as written");
}

// The include folders a missing member was looked for in, for its message:
// the registered members' folders the workbench gave first counted, the
// others as the user gave them.
String SearchedFolders() {
    const std::size_t counted = std::size_t(IncludeNamingSettings().RegisteredFolders);
    std::size_t index = 0, registered = 0;
    String named;
    for (String folder : Conf().includeDirectories) {
        const IncludeFolder place = PlaceOfIncludeFolder(folder);
        if (index++ < counted) {
            registered += place == IncludeFolder::Inside;
            continue;
        }
        while (folder.len() > 1 && MBCS::SameChar(folder[folder.len() - 1], u'/')) folder = folder.Substr(0, folder.len() - 1);
        if (!named.isEmpty()) named += String(u", ");
        named += folder;
        // A folder that was not looked in is not said to have been searched.
        if (place == IncludeFolder::Missing) named += String(u" (no such folder)");
        if (place == IncludeFolder::OutsideProject) named += String(u" (outside the project folder, not read)");
    }
    if (counted == 0) return named.isEmpty() ? String(u"(no include folder is set)") : named;
    String text(u"the program's own, ");
    text += Whole(int(registered));
    text += String(registered == 1 ? u" folder of registered members" : u" folders of registered members");
    text += named.isEmpty() ? String(u" (no include folder is set in the options)") : String(u" and ") + named;
    return text;
}

// Bounds the nesting of replacements (a value that names itself would
// otherwise be rescanned forever). A value that names itself twice doubles
// at every level, so the text that one outermost replacement produces is
// bounded too, and the depth cap is reported once for it.
class ReplacementDepth {
public:
    ReplacementDepth() {
        MacroState& state = Macro();
        if (state.replacementDepth++ == 0) {
            state.replacedCharacters = 0;
            state.replacementCapReported = false;
        }
    }
    ~ReplacementDepth() { --Macro().replacementDepth; }
    ReplacementDepth(const ReplacementDepth&) = delete;
    ReplacementDepth& operator=(const ReplacementDepth&) = delete;
    static bool Full() { return Macro().replacementDepth >= MacroLimitSettings().MaxCallDepth; }
    // 9153 for `token`, once in the outermost replacement.
    static void ReportFull(const lex& token) {
        if (std::exchange(Macro().replacementCapReported, true)) return;
        Report(token.start, kReplacementTooDeep, token.text, Whole(MacroLimitSettings().MaxCallDepth));
    }
    // Counts a replaced text against the text cap.
    static void Produced(const String& text, const Pos& at) {
        MacroState& state = Macro();
        state.replacedCharacters += text.len();
        CheckMacroTextLength(state.replacedCharacters, at);
    }
};

// Sets a flag of the run's macro state for its lifetime.
class FlagScope {
public:
    FlagScope(bool& flag, bool value) : flag_(flag), previous_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = previous_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

// Records one substitution in the macro trace: its start now, its result
// and its end however the replacement ends.
class SubstitutionTrace {
public:
    SubstitutionTrace(const lex& token, bool procedure) : trace_(CurrentMacroTrace()), procedure_(procedure) {
        if (!trace_) return;
        if (procedure_) trace_->StartProcSubst(token);
        else trace_->StartVarSubst(token);
    }
    ~SubstitutionTrace() {
        if (!trace_) return;
        Record();
        if (procedure_) trace_->EndProcSubst();
        else trace_->EndVarSubst();
    }
    SubstitutionTrace(const SubstitutionTrace&) = delete;
    SubstitutionTrace& operator=(const SubstitutionTrace&) = delete;

    void Result(const String& text) { result_ = text; }
    // The result goes into the trace now rather than at the end.
    void Record() {
        if (!trace_ || recorded_) return;
        trace_->AddRetVal(result_);
        recorded_ = true;
    }

private:
    MacroTreeInfo* trace_;
    bool procedure_;
    bool recorded_ = false;
    String result_;
};

// Thrown when procedure replacements nest too deep; the outermost one takes it.
struct ReplacementStopped {};

class OpenTextScanner {
public:
    explicit OpenTextScanner(MacroOutput& out) : pending_(ownPending_), out_(out), state_(Macro()) {}
    OpenTextScanner(MacroOutput& out, std::vector<lex>& pending) : pending_(pending), out_(out), state_(Macro()) {}

    // `restart`: the lexer stands at a labelled statement after its labels
    // (a backward %GOTO resumes there).
    void Scan(MacroLexer& lexer, bool restart = false) { ScanTokens(lexer, 0, pending_, restart, true); }

private:
    std::vector<lex> ownPending_;

public:
    // The label a forward %GOTO still searches (empty while the text runs).
    std::vector<lex>& pending_;

    // Text that replaces a name: its statements run, its names stay.
    void InsertText(const String& text, const Pos& start, const Pos& stop, MacroLexer& parent) {
        String inserted = text;
        if (MBCSInputExpected()) inserted.RestoreSOSI();
        MacroLexer lexer(inserted, start, stop);
        lexer.Buffer().Open();
        lexer.InheritFrom(parent);
        ScanText(lexer, -1);
    }

    // The text with its names replaced (mode 0 rescans the results, 1 scans once).
    static String RescanText(const String& text, const Pos& start, const Pos& stop, MacroLexer& parent, int mode) {
        MacroOutput collected;
        OpenTextScanner scanner(collected);
        MacroLexer lexer(text, start, stop);
        lexer.Buffer().Open();
        lexer.InheritFrom(parent);
        scanner.ScanText(lexer, mode == 1 ? 2 : mode);
        return String(collected.Text());
    }

private:
    // Runs `scan` (true: resume at a label) over one input; a backward %GOTO
    // to a label of this input runs on in it, any other goes to the caller.
    template <class ScanFn>
    void ScanInput(MacroLexer& lexer, std::vector<lex>& pending, bool suppressed, ScanFn&& scan) {
        for (bool restart = false;;) {
            try {
                scan(restart);
                return;
            } catch (Label* label) {
                if (!label->lexer || !label->lexer->Buffer().SharesText(lexer.Buffer())) throw;
                ResumeLexerAt(lexer, *label->lexer);
                lexer.skipping = false;
                pending.clear();
                out_.suppressed = suppressed;
                restart = true;
            }
        }
    }

    // Names are replaced in `mode` (none when -1); with `forcing` "?" forces a name.
    void ScanTokens(MacroLexer& lexer, int mode, std::vector<lex>& pending, bool restart, bool forcing) {
        if (restart) {
            InterpretMacroStatement({}, lexer, out_, lexer.GetPos(), pending);
            if (GroupBodyEnded(lexer)) return;
        }
        // A fresh token each turn: made in place, where assigning the next one
        // would copy a short text again.
        for (;;) {
            const lex token = lexer.NextRaw();
            // Most tokens are neither names nor statements and no %GOTO searches:
            // passed on after one test.
            if (!PassedAsItStands(token.kind) || !pending.empty()) {
                if (token.kind == ltEOF) break;
                // Statements run while a %GOTO searches forward, so the label can end the search.
                if (token.kind == ltPercent) {
                    const std::vector<lex> labels = ParseLabelPrefixes(lexer);
                    InterpretMacroStatement(labels, lexer, out_, token.start, pending);
                    if (GroupBodyEnded(lexer)) return;
                    continue;
                }
                if (!pending.empty()) {
                    CountMacroReading(token);
                    continue;
                }
                if (forcing && token.kind == ltQuestion && MacroDialectLevel == 20) {
                    ForceInvocation(lexer);
                    continue;
                }
                if (mode >= 0 && token.kind == ltIdent && ReplaceIdentifier(token, lexer, mode)) continue;
            }
            PassThrough(token, lexer);
        }
    }

    // Inserted or rescanned text (names replaced in `mode`, none when -1): a
    // forward %GOTO there searches this text only, not the text that follows
    // it; a label the text lacks is reported at its end and the output resumes.
    // A backward %GOTO to a label of this text resumes in it.
    void ScanText(MacroLexer& lexer, int mode) {
        std::vector<lex> pending;
        const bool suppressed = out_.suppressed;
        ScanInput(lexer, pending, suppressed,
                  [&](bool restart) { ScanTokens(lexer, mode, pending, restart, false); });
        if (pending.empty()) return;
        Report(pending.front().start, kGotoTargetMissing, pending.front().text);
        out_.suppressed = suppressed;
    }

    // "?name": the name is replaced even while it is inactive, and scanned
    // once; a name not known yet is searched for as a procedure defined later.
    void ForceInvocation(MacroLexer& lexer) {
        lex name = lexer.Next();
        if (name.kind != ltIdent) {
            Report(name.start, kForcedNotName, name.text);
            lexer.Unget(name);
            return;
        }
        if (!FindMacroObject(name.text)) SearchProcedureAhead(lexer, name);
        if (!ReplaceIdentifier(name, lexer, 1)) PassThrough(name, lexer);
    }

    // Reads on from a copy of the lexer, without output, until the
    // %PROCEDURE of the name has been compiled (or the input ends); the text
    // between is then read again by the lexer itself.
    // Each search is a step, and a search that cannot find anything is not
    // made again: a text with many "?name" would otherwise be read to its end
    // for each.
    void SearchProcedureAhead(MacroLexer& lexer, const lex& name) {
        CountMacroStep(name.start);
        MacroState& state = Macro();
        const std::shared_ptr<const void> text = lexer.Buffer().SharedText();
        const Pos from = lexer.GetPos();
        if (text && text == state.fruitlessSearchText && !IsBefore(from, state.fruitlessSearchFrom)) return;
        const int proceduresRead = state.proceduresRead;
        std::unique_ptr<MacroLexer> ahead = SaveMacroLexer(lexer);
        std::vector<lex> searched{name};
        OpenTextScanner scanner(out_, searched);
        struct Restore {
            MacroOutput& out;
            bool suppressed = out.suppressed;
            bool searching = Macro().procedureSearch;
            ~Restore() {
                out.suppressed = suppressed;
                Macro().procedureSearch = searching;
            }
        } restore{out_};
        out_.suppressed = true;
        Macro().procedureSearch = true;
        try {
            scanner.Scan(*ahead);
            if (state.proceduresRead == proceduresRead) {
                state.fruitlessSearchText = text;
                state.fruitlessSearchFrom = from;
            }
        } catch (const ProcedureFound&) {
        } catch (const GroupRepeat&) {
            // An %END of a group around the name: the search ends there.
        }
        ahead->Buffer().Close();
    }

    static bool IsBefore(const Pos& a, const Pos& b) {
        return a.Line() < b.Line() || (a.Line() == b.Line() && a.Column() < b.Column());
    }

    // A token of a kind that ScanTokens passes on whatever it is.
    static bool PassedAsItStands(lextype kind) {
        constexpr std::uint64_t kHandled =
            std::uint64_t(1) << ltEOF | std::uint64_t(1) << ltPercent | std::uint64_t(1) << ltQuestion |
            std::uint64_t(1) << ltIdent;
        return std::uint32_t(kind) < 64 && !(kHandled >> kind & 1);
    }

    // True when the name was a preprocessor variable or procedure and is replaced.
    // Inline up to the look-up: most sources declare no macro names.
    [[gnu::always_inline]] bool ReplaceIdentifier(const lex& token, MacroLexer& lexer, int mode) {
        state_.currentTokenColumn = int(token.start.Column());
        return !state_.symbols.IsEmpty() && ReplaceDeclared(token, lexer, mode);
    }

    [[gnu::noinline]] bool ReplaceDeclared(const lex& token, MacroLexer& lexer, int mode) {
        const MacroVariable* v = FindMacroObject(token.text);
        if (!v || (!v->active && mode != 1) || v->dimensioned) return false;
        // Variables declared by a procedure's result stay as written in call arguments.
        if (v->nesting && Macro().readingCallArguments) return false;
        // Builtins bound to a name run in %-statements only: program text keeps its own SUBSTR.
        if (v->typeCode == mtEntry)
            return v->code && !v->code->IsBuiltin() &&
                   Outermost(token, lexer, [&] { return ReplaceByProcedure(token, *v, lexer, mode); });
        if (v->unassigned) return false;
        if (lexer.skipping) return true;
        if (ReplacementDepth::Full()) {
            ReplacementDepth::ReportFull(token);
            return false;
        }
        return Outermost(token, lexer, [&] { return ReplaceByValue(token, *v, lexer, mode); });
    }

    // A variable's value, rescanned as its activation says, in place of its name.
    bool ReplaceByValue(const lex& token, const MacroVariable& v, MacroLexer& lexer, int mode) {
        // Sized first from a few levels of nesting on (a value that only
        // nests deep can grow much), unless a replacement around it was sized whole.
        constexpr int kSizedFromLevel = 4;
        const bool sized = state_.replacementSized ||
                           (mode == 0 && v.rescan && state_.replacementDepth + 1 >= kSizedFromLevel &&
                            MayNameVariables(v) && SizeReplacement(v, token, lexer) == ReplacementFit::Fits);
        const FlagScope sizedScope(state_.replacementSized, sized);
        ReplacementDepth depth;
        const MacroNodeScope nodes;  // the call's nodes serve this call only
        CountMacroStep(token.start);
        SubstitutionTrace trace(token, false);
        const String text = v.ReplacementValue(mode, [&](const String& value, int m) {
                                 return RescanText(value, token.start, token.stop, lexer, m);
                             }).text;
        trace.Result(text);
        ReplacementDepth::Produced(text, token.start);
        InsertText(text, token.start, token.stop, lexer);
        return true;
    }

    static bool IsNameSign(char16_t c) { return c == u'_' || c == u'#' || c == u'@' || c == u'$'; }

    // A value without a letter or name sign (a FIXED one, most often) names nothing: its
    // rescan cannot grow, and sizing it would be wasted.
    static bool MayNameVariables(const MacroVariable& v) {
        if (v.typeCode == mtFixed || !v.value) return false;
        const std::u16string_view text = v.value->text.view();
        return std::any_of(text.begin(), text.end(),
                           [](char16_t c) { return c >= 0x80 || unsigned((c | 0x20) - u'a') < 26u || IsNameSign(c); });
    }

    // A replacement whose results (rescanned) call procedures again nests:
    // beyond MaxCallDepth the whole outermost replacement, of a procedure or
    // of a variable whose value calls one, is dropped after one message: its
    // name stands as written (as the message says), and the text after it is
    // read on.
    template <class Replace>
    bool Outermost(const lex& name, MacroLexer& lexer, Replace&& replace) {
        if (Macro().replacementDepth > 0) return replace();
        try {
            return replace();
        } catch (const ReplacementStopped&) {
            PassThrough(name, lexer);
            return true;
        }
    }

    // A procedure's name: the call that follows it in the text runs, and its
    // result (with a blank and ";" that follow the call) replaces the call.
    bool ReplaceByProcedure(const lex& token, const MacroVariable& v, MacroLexer& lexer, int mode) {
        const MacroRoutine& routine = *v.code;
        if (ReplacementDepth::Full()) {
            ReplacementDepth::ReportFull(token);
            throw ReplacementStopped{};
        }
        ReplacementDepth depth;
        const bool outermost = Macro().replacementDepth == 1;
        const MacroNodeScope nodes;  // the call's nodes serve this call only
        CountMacroStep(token.start);
        bool blankFollows = !routine.statementForm && NextIsBlank(lexer);
        std::unique_ptr<MacroLexer> source = SaveMacroLexer(lexer);
        struct CallSite {
            MacroLexer* previous = Macro().callSiteLexer;
            explicit CallSite(MacroLexer& lexer) { Macro().callSiteLexer = &lexer; }
            ~CallSite() { Macro().callSiteLexer = previous; }
        } site(lexer);
        callStop_ = token.stop;
        callStart_ = token.start;
        MacroExpr* call = ReadOpenTextCall(lexer, routine, token.start);
        if (!call) return false;
        if (!routine.statementForm && NextIsBlank(lexer)) blankFollows = true;  // before the call's end is read
        const lex end = EndOfCall(lexer, routine);
        if (routine.statementForm && end.kind == ltSemicolon) callStop_ = end.stop;
        const Pos stop = callStop_;
        if (call->kind == mkCall) static_cast<CallExpr*>(call)->text = RereadCallText(*source, token, end);
        if (lexer.skipping) {
            lex t = lexer.Next();
            if (t.kind != ltSemicolon) lexer.Unget(t);
            return true;
        }
        // One blank and the ";" that followed the call follow the result.
        lex t(ltBlank, String(), token.stop, token.stop);  // the token after the call, once read
        bool semicolon = false;
        const auto follow = [&] {
            if (blankFollows) PassThrough(lex(ltBlank, String(u" "), t.start, t.start), lexer);
            if (semicolon) PassThrough(t, lexer);
        };
        ForcedAddition addition;
        try {
            SubstitutionTrace trace(token, true);
            Macro().currentTokenColumn = int(token.start.Column());  // MACCOL: where the call starts
            const String text = ConvertTo(call, MacroType(mtChar))->Evaluate().text;
            addition = AddedCall(token, call);
            trace.Result(text);
            trace.Record();
            if (NextIsBlank(lexer)) blankFollows = true;
            t = lexer.Next();
            semicolon = t.kind == ltSemicolon;
            if (!semicolon) lexer.Unget(t);
            String marker;
            if (!FindForcedAutoinclude(token.text, marker)) marker = String();
            Marked(marker, token.start, lexer, [&] {
                OutputResult(text, token.start, stop, v, lexer, mode);
                follow();
            });
        } catch (const ReplacementStopped&) {
            if (!outermost) throw;
            // Its result nested past the cap (9153), before any of it was
            // written: the name stands as written, and what followed the
            // call follows it (a ";" read with the call ends the statement).
            PassThrough(token, lexer);
            follow();
            return true;
        }
        if (!addition.text.isEmpty())
            Marked(addition.marker, token.start, lexer,
                   [&] { OutputResult(addition.text, token.start, stop, *addition.procedure, lexer, mode); });
        return true;
    }

    // The macro that the forced-macro settings add after a procedure's result,
    // called with the same arguments.
    struct ForcedAddition {
        const MacroVariable* procedure = nullptr;
        String text;
        String marker;
    };

    static ForcedAddition AddedCall(const lex& token, MacroExpr* call) {
        ForcedAddition addition;
        String name;
        if (call->kind != mkCall || !FindForcedAdd(token.text, name, addition.marker)) return addition;
        const MacroVariable* added = FindMacroObject(name);
        if (!added || !added->code || added->code->IsBuiltin()) return addition;
        MacroExpr* addedCall = BuildCall(MacroType(mtChar), added->code, MacroExprList(),
                                         static_cast<CallExpr*>(call)->arguments, token.start);
        if (!addedCall) return addition;
        addition.procedure = added;
        addition.text = ConvertTo(addedCall, MacroType(mtChar))->Evaluate().text;
        return addition;
    }

    // The output of `emit` between the autoinclude markers of `marker` (none when empty).
    template <class Emit>
    void Marked(const String& marker, const Pos& at, MacroLexer& lexer, Emit&& emit) {
        if (!marker.isEmpty()) EmitMarker(ltAutoIncludeStart, marker, u"/*autoinclude start*/", at, lexer);
        {
            FlagScope producing(Macro().inAutoinclude, true);
            emit();
        }
        if (!marker.isEmpty()) EmitMarker(ltAutoIncludeEnd, marker, u"/*autoinclude end*/", at, lexer);
    }

    void EmitMarker(lextype kind, const String& marker, const char16_t* comment, const Pos& at, MacroLexer& lexer) {
        PassThrough(lex(kind, marker, at, at), lexer);
        PassThrough(lex(ltComment, String(comment), at, at), lexer);
    }

    static bool NextIsBlank(MacroLexer& lexer) {
        lex t = lexer.NextRaw();
        const bool blank = t.kind == ltBlank;
        lexer.Unget(t);
        return blank;
    }

    // The first token after the call; a STATEMENT procedure's call ends with
    // ";", which it takes.
    static lex EndOfCall(MacroLexer& lexer, const MacroRoutine& routine) {
        lex end = lexer.Next();
        if (!routine.statementForm) {
            lexer.Unget(end);
            return end;
        }
        if (end.kind != ltSemicolon) {
            Report(end.start, kStatementNotEnded);
            lexer.Unget(end);
            SkipMacroStatement(lexer);
        }
        return end;
    }

    // "?" name, the call as written up to `end`, ";" (MACECHO).
    static String RereadCallText(MacroLexer& source, const lex& name, const lex& end) {
        std::u16string text(name.text.view());
        const int cap = MacroLimitSettings().MaxTextLength;
        ErrorTable->Suspend();  // the first reading reported what there was
        for (lex t = source.NextRaw(); t.kind != ltEOF && int(text.size()) < cap; t = source.NextRaw()) {
            if (t.start.Line() == end.start.Line() && t.start.Column() == end.start.Column()) break;
            text += t.text.view();
        }
        ErrorTable->Resume();
        return String(u"?") + String(std::move(text)) + u';';
    }

    // The result stands where the call stood (from `start` to `stop`). An
    // ANSWER result was scanned as ANSWER said and is scanned once more at most.
    void OutputResult(const String& result, const Pos& start, const Pos& stop, const MacroVariable& v,
                      MacroLexer& lexer, int mode) {
        String text = result;
        if (v.rescan) text = RescanText(text, start, stop, lexer, v.code->noReturns ? 2 : mode);
        ReplacementDepth::Produced(text, start);
        InsertText(text, start, stop, lexer);
    }

    // ----------------------------------------------------------------------
    // The call of a procedure in open text: arguments are source text, taken
    // as written and rescanned; a STATEMENT procedure also takes keyword
    // arguments and may be written without parentheses.
    static MacroExpr* CharConstant(const lex& text) {
        return NewMacroNode<ConstExpr>(MacroType(mtChar), lex(ltString, text.text, text.start, text.stop));
    }

    MacroExpr* ReadOpenTextCall(MacroLexer& lexer, const MacroRoutine& routine, const Pos& at) {
        const std::size_t count = std::size_t(routine.ParameterCount());
        std::vector<MacroExpr*> slots(count, nullptr);
        std::vector<bool> given(count, false);
        for (std::size_t i = 0; i < count; ++i) slots[i] = KeyDefaultArgument(routine, i);
        MacroExprList extra;
        if (count == 0 && !routine.anyArguments) {
            ReadEmptyArguments(lexer);
        } else {
            ReadArguments(lexer, routine, slots, given, extra);
        }
        MacroExprList arguments;
        for (MacroExpr* slot : slots)
            arguments.push_back(slot ? slot : NewMacroNode<SkipExpr>(MacroType(mtChar), lexer.LastStop()));
        return BuildCall(MacroType(mtChar), &routine, std::move(extra), std::move(arguments), at);
    }

    void ReadEmptyArguments(MacroLexer& lexer) {
        lex t = lexer.Next();
        if (t.kind != ltLParen) return lexer.Unget(t);
        lex close = lexer.Next();
        callStop_ = close.stop;
        if (close.kind == ltRParen) return;
        Report(close.start, kCallNotClosed);
        for (; close.kind != ltRParen && close.kind != ltEOF; close = lexer.Next()) {
        }
        if (close.kind == ltEOF) lexer.Unget(close);
    }

    void ReadArguments(MacroLexer& lexer, const MacroRoutine& routine, std::vector<MacroExpr*>& slots,
                       std::vector<bool>& given, MacroExprList& extra) {
        lex t = lexer.Next();
        if (t.kind == ltLParen) {
            bool dropped = false;
            for (std::size_t k = 0;; ++k) {
                const lex argument = ReadPositionalArgument(lexer);
                // A blank-only argument is not given: the parameter keeps its default.
                const std::u16string_view written = argument.text.view();
                const bool empty = std::all_of(written.begin(), written.end(),
                                               [](char16_t c) { return MBCS::IsBlank(c) || MBCS::IsTab(c); });
                if (routine.anyArguments) {
                    extra.push_back(CharConstant(argument));
                } else if (!empty && k < slots.size()) {
                    slots[k] = CharConstant(argument);
                    given[k] = true;
                } else if (!empty && !dropped) {
                    dropped = true;
                    Report(argument.start, kArgumentsDropped, routine.name, Whole(routine.ParameterCount()));
                }
                t = lexer.Next();
                if (t.kind != ltComma) break;
            }
            if (t.kind == ltRParen) callStop_ = t.stop;
            if (t.kind == ltEOF) return lexer.Unget(t);
            if (!routine.statementForm) return;
            if (t.kind == ltRParen) t = lexer.Next();
        } else if (!routine.statementForm) {
            lexer.Unget(t);
            Report(t.start, kArgumentsMissing, routine.name);
            return;
        }
        ReadKeywordArguments(lexer, routine, slots, given, t);
        lexer.Unget(t);
    }

    lex ReadPositionalArgument(MacroLexer& lexer) {
        FlagScope reading(Macro().readingCallArguments, true);
        return ReadMacroArgument(lexer, 0, true);
    }

    // name [( text )] ... while the current token is a name.
    void ReadKeywordArguments(MacroLexer& lexer, const MacroRoutine& routine, std::vector<MacroExpr*>& slots,
                              std::vector<bool>& given, lex& current) {
        for (; current.kind == ltIdent; current = lexer.Next()) {
            const std::size_t j = std::size_t(routine.ParameterIndex(current.text));
            if (j >= slots.size()) {
                Report(current.start, kKeywordUnknown, current.text);
                continue;
            }
            if (!routine.keywordFlags[j]) Report(current.start, kNotAKeyword, current.text);
            callStop_ = current.stop;
            lex u = lexer.Next();
            if (u.kind != ltLParen) {
                lexer.Unget(u);
                slots[j] = CharConstant(lex(ltString, String(), current.start, current.stop));
                given[j] = true;
                continue;
            }
            const lex value = ReadMacroArgument(lexer, 0, false);
            lex close = lexer.Next();
            if (close.kind == ltRParen) callStop_ = close.stop;
            else lexer.Unget(close);
            if (given[j]) {
                Report(value.start, kKeywordTwice, value.text);
                continue;
            }
            slots[j] = CharConstant(value);
            given[j] = true;
        }
    }

    // One argument's source text up to "," or ")" at its own depth (nested
    // parentheses kept), rescanned; a line-ending blank run counts one blank.
    lex ReadMacroArgument(MacroLexer& lexer, int depth, bool stopAtComma) {
        std::u16string text;
        Pos start, stop;
        for (;;) {
            lex t = lexer.NextRaw();
            if (t.kind == ltLParen) {
                // Each level is a native call (and a rescan of its text).
                if (const int cap = MacroLimitSettings().MaxExpressionDepth; depth >= cap)
                    EndMacroRun(t.start, msgMacroArgumentTooDeep, Whole(cap));
                const lex inner = ReadMacroArgument(lexer, depth + 1, stopAtComma);
                text += u'(';
                text += inner.text.view();
                start = t.start;
                stop = inner.stop;
                continue;
            }
            if (t.kind == ltEOF) {
                // At the call: the end of the input says nothing of where it began.
                if (depth == 0) Report(callStart_, kArgumentNotEnded);
                lexer.Unget(t);
                break;
            }
            if ((t.kind == ltRParen || (t.kind == ltComma && stopAtComma)) && depth == 0) {
                lexer.Unget(t);
                break;
            }
            text += t.kind == ltBlank && t.lineBreak ? std::u16string_view(u" ") : t.text.view();
            start = t.start;
            stop = t.stop;
            if (t.kind == ltRParen) break;
            CheckMacroTextLength((long long)text.size(), t.start);
        }
        const String rescanned = RescanText(String(std::move(text)), start, stop, lexer, 0);
        lex argument(ltString, rescanned, start, stop);
        argument.expanded = false;
        return argument;
    }

    // Inline: every token of the text comes this way, and most get no request back.
    [[gnu::always_inline]] void PassThrough(const lex& token, MacroLexer& lexer) {
        if (lexer.skipping) {
            CountMacroReading(token);
            return;
        }
        LexPair answer = out_.EmitInline(token);
        if (answer.kind != LexPair::Nothing) ServeRequests(answer, lexer);
    }

    // The consumer's requests, each answered by the end-of-request token.
    [[gnu::noinline]] void ServeRequests(LexPair& answer, MacroLexer& lexer) {
        for (; answer.kind != LexPair::Nothing; answer = SendRequestEnd()) {
            if (answer.kind == LexPair::IncludeMember) IncludeOnRequest(answer.token, lexer);
            else if (answer.kind == LexPair::PreprocessText) PreprocessOnRequest(answer.token);
            else _Zv_ASSERT("DIDAzivo\\parser", 1);
        }
    }

    LexPair SendRequestEnd() {
        lex end(ltEndOfStream, Pos(), Pos());
        return out_.Sink() ? out_.Sink()->PassOn(end) : LexPair();
    }

public:
    // A member of a %INCLUDE statement, described in the layout by the statement.
    void IncludeFromStatement(const lex& name, MacroLexer& lexer, const Pos& percent) {
        IncludeTracked(name, lexer, percent.ToFC(), lexer.GetPos().ToFC(), false);
    }

private:
    void IncludeOnRequest(const lex& name, MacroLexer& lexer) {
        IncludeTracked(name, lexer, name.start.ToFC(), name.stop.ToFC(), true);
    }

    // Includes the member, entered in the source-item tree between `from` and
    // `to` when a tree is kept (the tree takes the descriptor; without one
    // nothing is made).
    void IncludeTracked(const lex& name, MacroLexer& lexer, const FileCoordinate& from,
                        const FileCoordinate& to, bool viaParser) {
        MacroRun* run = CurrentMacroRun();
        MacroConfiguration* conf = run ? run->configuration : nullptr;
        const bool tracked = conf && conf->enterSourceItem;
        if (tracked) {
            MacroTreeInfo* trace = CurrentMacroTrace();
            auto* descr = new IncludeDescr(name.text);
            descr->inMacro = trace && trace->SubstLvl() != 0;
            descr->viaParser = viaParser;
            SourceItem item(descr, unsigned(lexer.Id()), unsigned(lexer.Counter()), from, to);
            conf->enterSourceItem(item);
        }
        IncludeMember(lexer, name);
        if (tracked && conf->leaveItemTree) conf->leaveItemTree();
    }

    void PreprocessOnRequest(const lex& request) {
        MacroLexer text(request.text, request.start);
        text.Buffer().lineFeedAsBlank = true;
        text.Buffer().Open();
        Scan(text);
        text.Buffer().Close();
    }

    void IncludeMember(MacroLexer& lexer, const lex& name) {
        if (lexer.skipping) return;
        SearchIncludeMember(name, [&](MacroLexer& member, const String& path) { RunMember(lexer, member, name, path); });
    }

    void RunMember(MacroLexer& lexer, MacroLexer& member, const lex& name, const String& path) {
        MacroRun* run = CurrentMacroRun();
        MacroTreeInfo* trace = CurrentMacroTrace();
        if (run) run->PushInclude(path);
        if (trace) trace->StartInclude(name);
        struct Leave {
            MacroRun* run;
            MacroTreeInfo* trace;
            ~Leave() {
                if (run) run->PopInclude();
                if (trace) trace->EndInclude();
            }
        } leave{run, trace};
        member.ChainTo(lexer);
        // A %GOTO back within the member loops in it; the text after the member follows.
        ScanInput(member, pending_, false, [&](bool restart) { ScanMember(member, restart); });
        if (MacroConfiguration* conf = run ? run->configuration : nullptr; conf && conf->currentItemTree) {
            if (ItemTree* node = conf->currentItemTree()) {
                node->item.Update(unsigned(member.Id()), unsigned(member.Counter()), lexer.LastStop().ToFC());
                if (auto* descr = dynamic_cast<IncludeDescr*>(node->item.descr)) {
                    descr->inMacro = trace && trace->SubstLvl() != 0;
                    descr->SetFile(member.Buffer().FileNumber());
                }
            }
        }
        member.Buffer().Close();
    }

    // An %END, %ITERATE or %LEAVE that no open group takes is passed over,
    // as in the main input: reading goes on in the member after it.
    void ScanMember(MacroLexer& member, bool restart) {
        for (;; restart = false) {
            try {
                Scan(member, restart);
                return;
            } catch (const GroupRepeat& repeat) {
                if (state_.groupDepth > 0) throw;
                Report(repeat.position, kNoGroupToEnd);
            }
        }
    }

    MacroOutput& out_;
    MacroState& state_;  // the run's; made once for the process, never moves
    Pos callStart_;  // the name of the procedure call being read
    Pos callStop_;   // where the procedure call being read ends
};

// The first candidate is registered although it was not read, so the
// missing member still has a file number.
void RegisterMissing(const lex& name) {
    const DidAzivoConfiguration& conf = Conf();
    if (conf.includeDirectories.empty() || conf.includeExtensions.empty()) return;
    FileTable->Register(conf.includeDirectories.Head() + name.text + conf.includeExtensions.Head(),
                        String(u"PLIINCLUDE"));
}

// The folders a member is looked for in: the program's own folder first,
// where a regenerated program finds the members written beside it, then
// the include folders in their configured order.
std::vector<String> MemberFolders(const DidAzivoConfiguration& conf) {
    std::vector<String> folders;
    if (!conf.inputFiles.empty()) folders.push_back(CSplitedSpec(conf.inputFiles.Head(), '/').Path());
    for (const String& dir : conf.includeDirectories) folders.push_back(dir);
    return folders;
}

}  // namespace

bool SearchIncludeMember(const lex& name, const std::function<void(MacroLexer&, const String&)>& read) {
    MacroRun* run = CurrentMacroRun();
    // Every open member is a native call: a chain of members is bounded.
    if (const int cap = MacroLimitSettings().MaxIncludeDepth; run && int(run->includeNames.size()) >= cap)
        EndMacroRun(name.start, msgMacroIncludeTooDeep, Whole(cap));
    // Each member read stays with the run (its file, layout and trace).
    if (const int cap = MacroLimitSettings().MaxIncludes; run && ++run->includesMet > cap)
        EndMacroRun(name.start, msgMacroTooManyIncludes, Whole(cap));
    const DidAzivoConfiguration& conf = Conf();
    String refused;  // the first thing under the name that is no regular file
    for (const String& dir : MemberFolders(conf)) {
        for (const String& ext : conf.includeExtensions) {
            std::optional<String> path = FindIncludeFile(dir, name.text, ext, &refused);
            if (!path) continue;
            if (run && run->IncludeOpen(*path)) {
                Report(name.start, 5979, MemberWithExtensions(name));
                RegisterMissing(name);
                return false;
            }
            MacroLexer member(*path);
            member.Buffer().statistics = true;
            if (!member.Buffer().Open()) continue;
            read(member, *path);
            return true;
        }
    }
    RegisterMissing(name);
    // A member that stands there but cannot be read (a FIFO would block the
    // run) is named with its reason rather than called missing.
    if (!refused.isEmpty()) Report(name.start, msgInputNotRegular, refused);
    else Report(name.start, 5631, name.text, TriedExtensions(), SearchedFolders());
    return false;
}


namespace {

// The entries of one folder by their upper-cased names, each name's entries
// in ascending order: a member spelt in another case is found without
// listing the folder again while the folder is unchanged (same inode, same
// change and modification times). File times are coarse (a tick of some
// milliseconds), so a folder changed within the last seconds could change
// again unseen: its listing is not kept.
struct FolderListing {
    bool settled = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    std::unordered_map<String, std::vector<std::string>> byUpperName;
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool Unchanged(const FolderListing& listing, const struct stat& now) {
    return listing.settled && listing.device == now.st_dev && listing.inode == now.st_ino && SameTime(listing.modified, now.st_mtim) &&
           SameTime(listing.changed, now.st_ctim);
}

void ListFolder(const std::string& folder, const struct stat& now, FolderListing& listing) {
    listing.byUpperName.clear();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        listing.byUpperName[String(entry.path().filename().string()).Upper()].push_back(entry.path().string());
    for (auto& [name, paths] : listing.byUpperName) std::sort(paths.begin(), paths.end());
    listing.device = now.st_dev;
    listing.inode = now.st_ino;
    listing.modified = now.st_mtim;
    listing.changed = now.st_ctim;
    constexpr time_t kSettledSeconds = 2;
    const time_t lastChange = std::max(now.st_mtim.tv_sec, now.st_ctim.tv_sec);
    listing.settled = lastChange + kSettledSeconds <= std::time(nullptr);
}

// The entries of `folder` whose upper-cased name is `upperName`, smallest first.
const std::vector<std::string>& FolderSpellings(const std::string& folder, const String& upperName) {
    static std::unordered_map<std::string, FolderListing> listings;
    static const std::vector<std::string> none;
    struct stat now {};
    if (::stat(folder.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) return none;
    FolderListing& listing = listings[folder];
    if (!Unchanged(listing, now)) ListFolder(folder, now, listing);
    auto found = listing.byUpperName.find(upperName);
    return found == listing.byUpperName.end() ? none : found->second;
}

}  // namespace

// An include directory as a path below the project folder, without a trailing "/".
static std::string IncludeFolderPath(const String& dir) {
    std::string folder = ProjectFile(dir);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The include folder must lie inside the project folder, and a member
// inside its include folder, by their real paths (symbolic links and "../"
// in the include directories find nothing outside).
IncludeFolder PlaceOfIncludeFolder(const String& dir, std::string* realFolder) {
    std::string real = RealPath(IncludeFolderPath(dir));
    // The folders are read below the project folder: an absolute one that
    // exists elsewhere is outside it, not missing.
    if (real.empty() && dir.len() > 0 && dir[0] == u'/' && !RealPath(dir.ToConstChar()).empty())
        return IncludeFolder::OutsideProject;
    if (real.empty()) return IncludeFolder::Missing;
    if (!PathInside(RealPath(ProjectFile(String())), real)) return IncludeFolder::OutsideProject;
    if (realFolder) *realFolder = std::move(real);
    return IncludeFolder::Inside;
}

std::optional<String> FindIncludeFile(const String& dir, const String& name, const String& extension,
                                      String* refused) {
    const std::string folder = IncludeFolderPath(dir);
    std::string exact;
    if (!ConfinePath(folder, name + extension, exact)) return std::nullopt;
    std::string realFolder;
    if (PlaceOfIncludeFolder(dir, &realFolder) != IncludeFolder::Inside) return std::nullopt;
    const auto confined = [&](const std::string& path) { return PathInside(realFolder, RealPath(path)); };
    // ConfinePath cleaned the name; keep the project-relative form of it.
    const std::string project = ProjectFile(String());
    auto relative = [&](const std::string& full) { return String(full.substr(project.size())); };
    const auto refuse = [&](const std::string& path) {
        if (refused && refused->isEmpty() && IsOtherThanRegularFile(path)) *refused = relative(path);
    };
    if (IsRegularFile(exact) && confined(exact)) return relative(exact);
    refuse(exact);

    const std::filesystem::path wanted(exact);
    const String wantedName = String(wanted.filename().string()).Upper();
    // Several spellings may match: the smallest name wins, whatever the folder order.
    for (const std::string& path : FolderSpellings(wanted.parent_path().string(), wantedName)) {
        if (IsRegularFile(path) && confined(path)) return relative(path);
        refuse(path);
    }
    return std::nullopt;
}

void ScanOpenText(MacroLexer& lexer, MacroOutput& out) {
    OpenTextScanner scanner(out);
    std::unique_ptr<MacroLexer> resumed;
    MacroLexer* current = &lexer;
    for (bool restart = false;;) {
        try {
            scanner.Scan(*current, restart);
            break;
        } catch (Label* label) {
            if (!label->lexer || !label->lexer->Buffer().SharesText(lexer.Buffer())) {
                // Its member or text has ended: reading goes on after the %GOTO.
                Report(current->LastStop(), kGotoIntoEndedInput);
                out.suppressed = false;
                restart = false;
                continue;
            }
            // A %GOTO back: reading goes on at the label's statement.
            auto copy = std::make_unique<MacroLexer>(*label->lexer);
            copy->Buffer().SetReadOffsetIntoCoord();
            copy->Buffer().Reopen(copy->Buffer().Position().coord);
            copy->skipping = false;
            resumed = std::move(copy);
            current = resumed.get();
            scanner.pending_.clear();
            out.suppressed = false;
            restart = true;
        } catch (const GroupRepeat& repeat) {
            // %END, %ITERATE or %LEAVE outside every group; reading goes on after it.
            Report(repeat.position, kNoGroupToEnd);
            restart = false;
        }
    }
    if (!scanner.pending_.empty()) {
        const lex& target = scanner.pending_.front();
        Report(target.start, kGotoTargetMissing, target.text);
        out.suppressed = false;
    }
}

void ScanMacroBlock(MacroLexer& lexer, MacroOutput& out, std::vector<lex>& pending) {
    OpenTextScanner scanner(out, pending);
    for (bool restart = false;;) {
        try {
            scanner.Scan(lexer, restart);
            return;
        } catch (Label* label) {
            // Only a label of this input inside the running group is reached from here.
            if (!label->lexer || label->lexer->Id() != lexer.Id() || label->groupDepth < Macro().groupDepth) throw;
            ResumeLexerAt(lexer, *label->lexer);
            lexer.skipping = false;
            pending.clear();
            out.suppressed = false;
            restart = true;
        }
    }
}

void ResumeLexerAt(MacroLexer& lexer, const MacroLexer& saved) {
    lexer.Restore(saved);
    lexer.Buffer().Reopen(saved.Buffer().Position().coord);
}

void IncludeMembers(MacroLexer& lexer, MacroOutput& out, const std::vector<lex>& members, const Pos& percent,
                    std::vector<lex>& pending) {
    OpenTextScanner scanner(out, pending);
    for (const lex& member : members) {
        // A forward %GOTO out of a member searches the includer: the members after it stay unread.
        if (!pending.empty()) return;
        scanner.IncludeFromStatement(member, lexer, percent);
    }
}

String RescanMacroText(const String& text, const Pos& start, const Pos& stop, MacroLexer& parent, int mode) {
    return OpenTextScanner::RescanText(text, start, stop, parent, mode);
}
