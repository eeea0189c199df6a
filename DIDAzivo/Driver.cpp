// The preprocessor's entry: sets up one run and processes each input (prelude,
// then the main source) through the open-text loop.
#include "DIDAzivo/ForcedMacros.h"
#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroOutput.h"
#include "DIDAzivo/MacroProcessor.h"
#include "DIDAzivo/MacroRun.h"
#include "DIDAzivo/MacroState.h"
#include "DIDAzivo/OpenText.h"
#include "VAZ/Common/ErrDescr.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/MacroTree/MacroTree.h"
#include "VAZ/MacroTree/SourceStatistic.h"
#include "baselib/ErrorTable.h"

#include <boost/context/fiber.hpp>

#include <cstdio>
#include <new>

int MacroDialectLevel = 20;

MacroRun* currentMacroRun = nullptr;

namespace {

constexpr int kNoInput = 5645;
constexpr int kNoPrelude = 5646;
constexpr int kNoSource = 5647;
constexpr int kUnexpectedFailure = 5943;

// Margins set by *PROCESS lines hold for the run only.
class MarginsScope {
public:
    MarginsScope() : left_(PLICfg->GetLeftinmargin()), right_(PLICfg->GetRightinmargin()) {}
    ~MarginsScope() {
        PLICfg->SetLeftinmargin(left_);
        PLICfg->SetRightinmargin(right_);
    }
    MarginsScope(const MarginsScope&) = delete;
    MarginsScope& operator=(const MarginsScope&) = delete;

private:
    int left_;
    int right_;
};

MacroConfiguration& RunConfiguration() { return *currentMacroRun->configuration; }

// The item tree takes the item's descriptor: items are made only for a tree.
bool TracksItems() { return bool(RunConfiguration().enterSourceItem); }
void EnterSourceItem(SourceItem& item) { RunConfiguration().enterSourceItem(item); }
void LeaveItemTree() {
    if (TracksItems() && RunConfiguration().leaveItemTree) RunConfiguration().leaveItemTree();
}
ItemTree* CurrentItemTree() {
    return TracksItems() && RunConfiguration().currentItemTree ? RunConfiguration().currentItemTree() : nullptr;
}

// The prelude file: the first include directory and extension (the bare name
// first) under which it exists.
void RunPrelude(MacroLexer& main, MacroOutput& out) {
    const String& prelude = PLICfg->GetPreludeFilename();
    if (prelude.GetFullWidth() == String().GetFullWidth()) return;
    const DidAzivoConfiguration& conf = Conf();
    std::vector<String> extensions{String()};
    for (const String& ext : conf.includeExtensions) extensions.push_back(ext);
    for (const String& dir : conf.includeDirectories) {
        for (const String& ext : extensions) {
            std::optional<String> path = FindIncludeFile(dir, prelude, ext);
            if (!path) continue;
            MacroLexer lexer(*path);
            lexer.Buffer().statistics = true;
            if (!lexer.Buffer().Open()) continue;
            lexer.ChainTo(main);
            if (TracksItems()) {
                const FileCoordinate none = FileCoordinate::None();
                SourceItem item(IncludeDescr::Predef(*path), none);
                item.stop = none;
                EnterSourceItem(item);
            }
            out.Emit(lex(ltPreludeStart, Pos(), Pos()));
            ScanOpenText(lexer, out);
            out.Emit(lex(ltPreludeEnd, Pos(), Pos()));
            if (ItemTree* node = CurrentItemTree()) {
                if (auto* descr = dynamic_cast<IncludeDescr*>(node->item.descr))
                    descr->SetFile(lexer.Buffer().FileNumber());
                node->item.Update(unsigned(lexer.Id()), unsigned(main.Counter()), node->item.start);
            }
            LeaveItemTree();
            lexer.Buffer().Close();
            lexer.ClearParent();
            return;
        }
    }
    throw new ErrDescr(kNoPrelude, prelude);
}

// The texts of the forced macros that add source run before everything
// else of the input, each on its own lexer under the main one.
void RunForcedTexts(MacroLexer& main, MacroOutput& out) {
    for (const String& text : ForcedMacroTexts()) {
        MacroLexer lexer(text, Pos());
        lexer.Buffer().statistics = true;
        if (!lexer.Buffer().Open()) continue;
        lexer.ChainTo(main);
        lexer.forcedText = true;
        ScanOpenText(lexer, out);
        lexer.Buffer().Close();
        lexer.ClearParent();
    }
}

void RunMacroInput(const String& name, CallLexer* sink) {
    MacroOutput out(sink);
    MacroLexer main(name);
    main.Buffer().statistics = true;
    if (!main.Buffer().Open()) throw new ErrDescr(kNoSource, name);
    try {
        if (TracksItems()) {
            SourceItem item(main.GetPos().ToFC());
            item.stop = FileCoordinate::None();
            EnterSourceItem(item);
        }
        RunForcedTexts(main, out);
        RunPrelude(main, out);
        ScanOpenText(main, out);

        const Pos end = main.LastStop();
        if (ItemTree* node = CurrentItemTree()) node->item.Update(unsigned(main.Id()), unsigned(main.Counter()), end.ToFC());
        main.Buffer().Close();
        out.SendEnd(end);
    } catch (MacroRunAbandoned&) {
        out.Abandon();
        throw;
    } catch (boost::context::detail::forced_unwind&) {
        out.Abandon();
        throw;
    } catch (const std::bad_alloc&) {
        // No end of input: the reader would take the text so far as whole
        // (and put it in place) before the failure reached it.
        out.Abandon();
        throw;
    } catch (...) {
        out.SendEnd(main.LastStop());
        throw;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
bool MacroRun::IncludeOpen(const String& path) const {
    for (const String& open : includeNames)
        if (open == path) return true;
    return false;
}

MacroRun* CurrentMacroRun() { return currentMacroRun; }

MacroRunScope::MacroRunScope(MacroRun& run) : previous_(std::exchange(currentMacroRun, &run)) {}

MacroRunScope::~MacroRunScope() { currentMacroRun = previous_; }

bool SetInputMargins(unsigned left, unsigned right, int line, int file) {
    if (left == 0 || left >= right) return false;
    PLICfg->SetLeftinmargin(int(left));
    PLICfg->SetRightinmargin(int(right));
    if (currentMacroRun && currentMacroRun->configuration && currentMacroRun->configuration->onChangeMargins)
        currentMacroRun->configuration->onChangeMargins(left, right, unsigned(line), file);
    return true;
}

void MacroMain(MacroConfiguration& configuration) {
    std::fputs("Starting macro processor\n", stdout);
    MacroRun run;
    run.configuration = &configuration;
    MacroRunScope scope(run);
    MarginsScope margins;
    // Names, values and nodes of the macro language live for one run.
    ResetMacroState();
    ClearForcedMacros();
    StartMacroMemoryCount();
    struct DropMacroState {
        ~DropMacroState() { ResetMacroState(); }
    } dropAtEnd;
    try {
        SetConf(configuration);
        inittranslation();  // OR and NOT signs learned by an earlier run are forgotten
        if (configuration.sink) configuration.sink->ResetFilter();
        MacroDialectLevel = PLICfg->GetDialect() == String(u"IBM_VISUAL_AGE_32") ? 32 : 20;
        run.trace = new MacroTreeInfo;
        run.trace->recording = PLICfg->GetStoreMacroTree();
        layout->SetMacroTree(run.trace);
        StartSourceStatistics();

        if (configuration.inputFiles.empty()) throw new ErrDescr(kNoInput);
        for (const String& name : configuration.inputFiles) {
            SetInputMargins(unsigned(PLICfg->GetLeftinmargin()), unsigned(PLICfg->GetRightinmargin()), 1, 0);
            ReadForcedMacros();
            RunMacroInput(name, configuration.sink);
            WriteMacroParams(name);
        }
        if (PLICfg->GetDumpMacroTree()) run.trace->Dump();
    } catch (ErrDescr* reported) {
        delete reported;
    } catch (MacroRunAbandoned&) {
    } catch (boost::context::detail::forced_unwind&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;  // the command ends as out of memory, never as a program's fault
    } catch (...) {
        ErrorTable->Error(FileCoordinate(), kUnexpectedFailure);
    }
}
