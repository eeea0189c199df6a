#pragma once
// The entries of the parser library and the setup they share: the run's
// preprocessor configuration with its callbacks, the source-item stack, the
// current parser and the preprocess-only run.
#include "DIDAzivo/MacroProcessor.h"
#include "PliParse/Export.h"
#include "PliParse/PliParser.h"
#include "VAZ/Common/List.h"

#include <memory>

class ItemTree;
class PreprocessWriter;

// The parser of the running parse; set before the gate starts and left
// pointing at the last parser afterwards (nothing reads it between parses).
PLIPARSE_API void SetCurrentParser(PliParser* parser);
PLIPARSE_API PliParser* CurrentParser();

// The stack of open source items, top first. While a parse runs its bottom is
// the root of the program's source-item tree; each run starts with it empty.
PLIPARSE_API VAZ::list<ItemTree*>& ItemTreeStack();

// The preprocessor's sink for one parse: every token enters the parser's
// gate through Output, the second channel through PassToExecThread.
class PLIPARSE_API GateSink : public CallLexer {
public:
    explicit GateSink(LexGate& gate) : gate_(gate) {}
    LexPair Deliver(const lex& token) override {
        if (gate_.DropsBlank(token)) return LexPair();
        return gate_.Output(token);
    }
    LexPair PassOn(const lex& token) override { return gate_.PassToExecThread(token); }

private:
    LexGate& gate_;
};

// One run of the preprocessor feeding a parser: the configuration built from
// the argument text (a source name and "-name=value" options), the layout
// and item-tree callbacks, and the sink. Throws ErrDescr* when the argument
// text is not acceptable.
class PLIPARSE_API ParseSetup {
public:
    explicit ParseSetup(const String& arguments);
    // Frees the source-item trees that were not taken.
    ~ParseSetup();
    ParseSetup(const ParseSetup&) = delete;
    ParseSetup& operator=(const ParseSetup&) = delete;

    // Makes `parser` current, gives it the comment callbacks and starts its
    // gate over the preprocessor.
    void Start(PliParser& parser);
    MacroConfiguration& Configuration() { return *configuration_; }
    // The root of the run's source-item tree, now the caller's (null when the
    // preprocessor opened nothing).
    ItemTree* TakeItemTree();

private:
    std::unique_ptr<MacroConfiguration> configuration_;
    std::unique_ptr<GateSink> sink_;
};

// Writes the tokens of `parser` up to its end of file as text: line breaks
// and indentation come from the tokens' positions; tokens made at one
// position (one macro call) get a line end after each ";" and their DO or
// BEGIN groups are indented.
PLIPARSE_API void WritePreprocessed(PliParser& parser, PreprocessWriter& out);

extern "C" {
// Runs the preprocessor alone over `source` (a source name, possibly with
// "-name=value" options) and writes the expanded text to the project folder:
// to `out`, or to the source name + ".pp" when `out` is empty. Names that
// would leave the project folder are refused (message 1002).
PLIPARSE_API void PreprocessSource(int unused, const char* source, const char* out);
}
