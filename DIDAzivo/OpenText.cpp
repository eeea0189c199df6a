#include "DIDAzivo/OpenText.h"

#include "DIDAzivo/ControlStatements.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroRun.h"
#include "DIDAzivo/MacroState.h"
#include "DIDAzivo/StatementInterpreter.h"
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/MacroTree/MacroTree.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr int kReplacementTooDeep = 9153;
constexpr int kGotoTargetMissing = 5582;
constexpr int kNoGroupToEnd = 5535;
constexpr int kForcedNotName = 5907;

template <class... A>
void Report(const Pos& at, int number, const A&... args) {
    ErrorTable->Error(at.ToFC(), number, args...);
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The configured extensions as one text, for the not-found messages.
String MemberWithExtensions(const lex& name) { return name.text + PLICfg->GetIncludeExtensions(); }

// Bounds the nesting of replacements (a value that names itself would
// otherwise be rescanned forever).
class ReplacementDepth {
public:
    ReplacementDepth() { ++Macro().replacementDepth; }
    ~ReplacementDepth() { --Macro().replacementDepth; }
    ReplacementDepth(const ReplacementDepth&) = delete;
    ReplacementDepth& operator=(const ReplacementDepth&) = delete;
    static bool Full() { return Macro().replacementDepth >= MacroLimitSettings().MaxCallDepth; }
};

class OpenTextScanner {
public:
    explicit OpenTextScanner(MacroOutput& out) : pending_(ownPending_), out_(out) {}
    OpenTextScanner(MacroOutput& out, std::vector<lex>& pending) : pending_(pending), out_(out) {}

    // `restart`: the lexer stands at a labelled statement after its labels
    // (a backward %GOTO resumes there).
    void Scan(MacroLexer& lexer, bool restart = false) {
        if (restart) InterpretMacroStatement({}, lexer, out_, lexer.GetPos(), pending_);
        for (lex token = lexer.NextRaw(); token.kind != ltEOF; token = lexer.NextRaw()) {
            // Statements run while a %GOTO searches forward, so the label can end the search.
            if (token.kind == ltPercent) RunStatementUnit(lexer, token.start);
            else if (!pending_.empty()) continue;
            else if (token.kind == ltQuestion && MacroDialectLevel == 20) ForceInvocation(lexer);
            else if (token.kind != ltIdent || !ReplaceIdentifier(token, lexer, 0)) PassThrough(token, lexer);
        }
    }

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
        for (lex token = lexer.NextRaw(); token.kind != ltEOF; token = lexer.NextRaw()) {
            if (token.kind == ltPercent) RunFreshStatementUnit(lexer, token.start);
            else PassThrough(token, lexer);
        }
    }

    // The text with its names replaced (mode 0 rescans the results, 1 scans once).
    static String RescanText(const String& text, const Pos& start, const Pos& stop, MacroLexer& parent, int mode) {
        MacroOutput collected;
        OpenTextScanner scanner(collected);
        MacroLexer lexer(text, start, stop);
        lexer.Buffer().Open();
        lexer.InheritFrom(parent);
        for (lex token = lexer.NextRaw(); token.kind != ltEOF; token = lexer.NextRaw()) {
            if (token.kind == ltPercent) scanner.RunFreshStatementUnit(lexer, token.start);
            else if (token.kind != ltIdent || !scanner.ReplaceIdentifier(token, lexer, mode == 1 ? 2 : mode))
                scanner.PassThrough(token, lexer);
        }
        return String(collected.Text());
    }

private:
    void RunStatementUnit(MacroLexer& lexer, const Pos& percent) {
        const std::vector<lex> labels = ParseLabelPrefixes(lexer);
        InterpretMacroStatement(labels, lexer, out_, percent, pending_);
    }

    // A statement of inserted or rescanned text: a %GOTO there does not
    // reach the text that follows it.
    void RunFreshStatementUnit(MacroLexer& lexer, const Pos& percent) {
        std::vector<lex> pending;
        const std::vector<lex> labels = ParseLabelPrefixes(lexer);
        InterpretMacroStatement(labels, lexer, out_, percent, pending);
    }

    // "?name": the name is replaced even while it is inactive, and scanned once.
    void ForceInvocation(MacroLexer& lexer) {
        lex name = lexer.Next();
        if (name.kind != ltIdent) {
            Report(name.start, kForcedNotName, name.text);
            lexer.Unget(name);
            return;
        }
        if (!ReplaceIdentifier(name, lexer, 1)) PassThrough(name, lexer);
    }

    // True when the name was a preprocessor variable and is replaced.
    bool ReplaceIdentifier(const lex& token, MacroLexer& lexer, int mode) {
        Macro().currentTokenColumn = int(token.start.Column());
        if (Macro().symbols.IsEmpty()) return false;  // most sources declare no macro names
        const MacroVariable* v = FindMacroObject(token.text);
        if (!v || (!v->active && mode != 1) || v->dimensioned || v->typeCode == mtEntry || v->unassigned) return false;
        if (lexer.skipping) return true;
        if (ReplacementDepth::Full()) {
            Report(token.start, kReplacementTooDeep, token.text, Whole(MacroLimitSettings().MaxCallDepth));
            return false;
        }
        ReplacementDepth depth;
        MacroTreeInfo* trace = CurrentMacroTrace();
        if (trace) trace->StartVarSubst(token);
        String text;
        struct EndTrace {
            MacroTreeInfo* trace;
            const String& text;
            ~EndTrace() {
                if (!trace) return;
                trace->AddRetVal(text);
                trace->EndVarSubst();
            }
        } end{trace, text};
        text = v->ReplacementValue(mode, [&](const String& value, int m) {
                    return RescanText(value, token.start, token.stop, lexer, m);
                }).text;
        InsertText(text, token.start, token.stop, lexer);
        return true;
    }

    void PassThrough(const lex& token, MacroLexer& lexer) {
        if (lexer.skipping) return;
        for (LexPair answer = out_.Emit(token); answer.kind != LexPair::Nothing; answer = SendRequestEnd()) {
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
        MacroRun* run = CurrentMacroRun();
        const DidAzivoConfiguration& conf = Conf();
        for (const String& dir : conf.includeDirectories) {
            for (const String& ext : conf.includeExtensions) {
                std::optional<String> path = FindIncludeFile(dir, name.text, ext);
                if (!path) continue;
                if (run && run->IncludeOpen(*path)) {
                    Report(name.start, 5979, MemberWithExtensions(name));
                    return RegisterMissing(name);
                }
                MacroLexer member(*path);
                member.Buffer().statistics = true;
                if (!member.Buffer().Open()) continue;
                RunMember(lexer, member, name, *path);
                return;
            }
        }
        RegisterMissing(name);
        Report(name.start, 5631, MemberWithExtensions(name));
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
        Scan(member);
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

    // The first candidate is registered although it was not read, so the
    // missing member still has a file number.
    void RegisterMissing(const lex& name) {
        const DidAzivoConfiguration& conf = Conf();
        if (conf.includeDirectories.empty() || conf.includeExtensions.empty()) return;
        FileTable->Register(conf.includeDirectories.Head() + name.text + conf.includeExtensions.Head(),
                            String(u"PLIINCLUDE"));
    }

    MacroOutput& out_;
};

}  // namespace

std::optional<String> FindIncludeFile(const String& dir, const String& name, const String& extension) {
    std::string folder = ProjectFile(dir);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string exact;
    if (!ConfinePath(folder, name + extension, exact)) return std::nullopt;
    // The include folder must lie inside the project folder, and the member
    // inside the include folder, by their real paths (symbolic links and
    // "../" in the include directories find nothing outside).
    const std::string realFolder = RealPath(folder);
    if (realFolder.empty() || !PathInside(RealPath(ProjectFile(String())), realFolder)) return std::nullopt;
    const auto confined = [&](const std::string& path) { return PathInside(realFolder, RealPath(path)); };
    // ConfinePath cleaned the name; keep the project-relative form of it.
    const std::string project = ProjectFile(String());
    auto relative = [&](const std::string& full) { return String(full.substr(project.size())); };
    if (IsRegularFile(exact) && confined(exact)) return relative(exact);

    const std::filesystem::path wanted(exact);
    const String wantedName = String(wanted.filename().string()).Upper();
    // Several spellings may match: the smallest name wins, whatever the folder order.
    std::error_code ec;
    std::optional<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(wanted.parent_path(), ec)) {
        const std::string path = entry.path().string();
        if (String(entry.path().filename().string()).Upper() == wantedName && IsRegularFile(path) &&
            confined(path) && (!found || path < *found))
            found = path;
    }
    if (!found) return std::nullopt;
    return relative(*found);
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

void IncludeMembers(MacroLexer& lexer, MacroOutput& out, const std::vector<lex>& members, const Pos& percent) {
    OpenTextScanner scanner(out);
    for (const lex& member : members) scanner.IncludeFromStatement(member, lexer, percent);
}

String RescanMacroText(const String& text, const Pos& start, const Pos& stop, MacroLexer& parent, int mode) {
    return OpenTextScanner::RescanText(text, start, stop, parent, mode);
}
