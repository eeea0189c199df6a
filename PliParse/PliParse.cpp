#include "PliParse/PliParse.h"

#include "PliParse/PreprocessWriter.h"
#include "VAZ/Common/ErrDescr.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

PliParser* currentParser = nullptr;
VAZ::list<ItemTree*> itemTreeStack;
// Trees begun on an empty stack; the preprocess-only run frees them, a parse
// hands its root to the program.
std::vector<ItemTree*> itemTreeRoots;

void EnterSourceItem(SourceItem& item) {
    auto* node = new ItemTree(item);
    if (itemTreeStack.empty())
        itemTreeRoots.push_back(node);
    else
        itemTreeStack.Top()->Deep(node);
    itemTreeStack.Push(node);
}

void LeaveItemTree() { itemTreeStack.Pop(); }

ItemTree* CurrentItemTree() { return itemTreeStack.empty() ? nullptr : itemTreeStack.Top(); }

void OnChangeMargins(unsigned left, unsigned right, unsigned line, int file) {
    if (layout) layout->ChangeMargins(left, right, line, file);
}

void OnAddComment(const FileCoordinate& from, const FileCoordinate& to) {
    if (layout) layout->AddComment(from, to);
}

void OnTouchComment() {
    if (layout) layout->TouchComment();
}

// Trees not handed to a program: their descriptors go with a pool made of
// them, their nodes with the root.
void FreeItemTrees() {
    itemTreeStack.Clear();
    for (ItemTree* root : itemTreeRoots) {
        delete SourcePool::CreatePool(root);
        delete root;
    }
    itemTreeRoots.clear();
}

bool SameStart(const Pos& a, const Pos& b) { return a.file == b.file && a.coord == b.coord; }

}  // namespace

void SetCurrentParser(PliParser* parser) { currentParser = parser; }
PliParser* CurrentParser() { return currentParser; }
VAZ::list<ItemTree*>& ItemTreeStack() { return itemTreeStack; }

// ---------------------------------------------------------------------------

ParseSetup::ParseSetup(const String& arguments) {
    // A new run starts with an empty stack.
    itemTreeStack.Clear();
    const std::u16string programSlot;
    const char16_t* argv[] = {programSlot.c_str(), arguments.c_str()};
    DidAzivoConfiguration settings;
    ParseCommandLine(settings, 2, argv);
    configuration_ = std::make_unique<MacroConfiguration>(std::move(settings));
    SetConf(*configuration_);
    configuration_->onChangeMargins = OnChangeMargins;
    configuration_->currentItemTree = CurrentItemTree;
    configuration_->leaveItemTree = LeaveItemTree;
    configuration_->enterSourceItem = EnterSourceItem;
}

ParseSetup::~ParseSetup() { FreeItemTrees(); }

ItemTree* ParseSetup::TakeItemTree() {
    itemTreeStack.Clear();
    if (itemTreeRoots.empty()) return nullptr;
    ItemTree* root = itemTreeRoots.front();
    itemTreeRoots.erase(itemTreeRoots.begin());
    return root;
}

void ParseSetup::Start(PliParser& parser) {
    SetCurrentParser(&parser);
    parser.SetCommentCallback(OnAddComment);
    // Touching is a no-op until a comment was added: only the first read
    // after one needs it.
    parser.SetCommentReadCallback(OnTouchComment);
    sink_ = std::make_unique<GateSink>(parser);
    configuration_->sink = sink_.get();
    MacroConfiguration* configuration = configuration_.get();
    parser.Start([configuration] { MacroMain(*configuration); });
}

// ---------------------------------------------------------------------------

void WritePreprocessed(PliParser& parser, PreprocessWriter& out) {
    lex previous;
    int nesting = 0;
    bool inHost = false;  // host-variable tokens: the embedded text holds them already
    for (lex current = parser.Next(); current.kind != ltEOF; current = parser.Next()) {
        if (current.kind == ltHostStart || current.kind == ltHostEnd || inHost) {
            inHost = current.kind == ltHostStart || (inHost && current.kind != ltHostEnd);
            continue;
        }
        const Pos& start = current.start;
        if (start.file != previous.start.file || start.Line() > previous.stop.Line()) out.ForceNewLine();

        if (start.file == previous.stop.file) {
            if (start.Line() == previous.stop.Line()) {
                const int gap = int(start.Column()) - int(previous.stop.Column());
                if (gap > 2) out.OutString(String(gap, u' '));
            } else if (start.Column() > 2) {
                out.OutString(String(int(start.Column()) - 2, u' '));
            }
        }

        // Tokens made at one position come from one macro call: give them
        // line ends and group structure of their own.
        if (SameStart(start, previous.start)) {
            if (current.kind == ltSemicolon) {
                out.Out(current);
                out.ForceNewLine();
                continue;
            }
            if (current.kind == ltIdent && (current.text == String(u"DO") || current.text == String(u"BEGIN"))) {
                out.Begin(PreprocessWriter::Phrase, start.ToFC(), current.stop.ToFC());
                ++nesting;
            } else if (current.kind == ltIdent && current.text == String(u"END") && nesting > 0) {
                out.End();
                --nesting;
            }
        }

        if (current.kind == ltComment || current.kind == ltExecStart)
            out.OutString(current.text);
        else
            out.Out(current);
        previous = std::move(current);
    }
}

void PreprocessSource(int, const char* source, const char* out) {
    const String sourceName(source ? source : "");
    const String outName(out ? out : "");
    // The run fills a layout of its own and leaves the one in force alone.
    TextLayout* const previousLayout = layout;
    StartNewLayout();
    try {
        ParseSetup setup(sourceName);
        PliParser parser;
        setup.Start(parser);
        // The output goes inside the project folder, never onto a file the
        // run reads (checked when it is put in place).
        PreprocessWriter writer(cfg->GetProjectPath().ToConstChar(),
                                outName.isEmpty() ? sourceName + String(u".pp") : outName);
        if (writer.Open()) {
            WritePreprocessed(parser, writer);
            // A source that could not be read leaves no output.
            if (FileTable->FindByName(TranslatePathFromFrontEndFormat(sourceName)) >= 0)
                writer.Close();
            else
                writer.Discard();
        }
        parser.Stop();
    } catch (ErrDescr* error) {
        delete error;
        std::fputs("Preprocessing errors\n", stdout);
    } catch (const std::bad_alloc&) {
        // Out of memory ends the command; the output is not put in place.
        delete layout;
        layout = previousLayout;
        throw;
    } catch (...) {
        // Nothing may cross into the host.
        std::fputs("Preprocessing errors\n", stdout);
    }
    delete layout;
    layout = previousLayout;
}
