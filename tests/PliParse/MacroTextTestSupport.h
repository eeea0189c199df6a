#pragma once
// The open-text fixture of the macro language tests: a text preprocessed
// as a whole, its produced text with blanks squeezed and its messages as
// "number:arg1,arg2@column".
#include "DIDAzivoTestSupport.h"

#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroOutput.h"
#include "DIDAzivo/MacroRun.h"
#include "DIDAzivo/MacroState.h"
#include "DIDAzivo/OpenText.h"
#include "VAZ/Common/ErrDescr.h"

#include <memory>
#include <string>
#include <vector>

namespace macrotext {

inline std::string Utf8(const String& s) { return s.ToConstChar(); }

class MacroTextTest : public DIDAzivoTest {
public:
    void SetUp() override {
        DIDAzivoTest::SetUp();
        PLICfg->SetBoolOpAutodetect(false);
        inittranslation();
        ResetMacroState();
        MacroDialectLevel = 20;
        savedLimits_ = MacroLimitSettings();
    }
    void TearDown() override {
        MacroLimitSettings() = savedLimits_;
        ResetMacroState();
        DIDAzivoTest::TearDown();
    }

    // The produced text with runs of blanks made one blank, trimmed.
    static std::string Preprocess(const std::u16string& text) {
        MacroLexer lexer{String(text), Pos(1, Coord(0, 1, 1, 1))};
        lexer.Buffer().Open();
        MacroOutput out;
        ScanOpenText(lexer, out);
        std::string produced, squeezed;
        produced = Utf8(String(out.Text()));
        for (char c : produced)
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
        while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        return squeezed;
    }
    // "number:arg1,arg2@column" per message (columns as the host shows them).
    static std::string Messages() {
        std::string out;
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            if (!out.empty()) out += ' ';
            out += std::to_string(m.number);
            for (std::size_t i = 0; i < m.args.size(); ++i) out += (i ? "," : ":") + Utf8(m.args[i]);
            out += "@" + std::to_string(Pos(m.where).Column());
        }
        return out;
    }

    // Preprocesses a source that must end the run (no procedure left
    // running); its messages.
    std::string EndedRun(const std::u16string& source) {
        ResetMacroState();
        ErrorTable->Reset();
        try {
            Preprocess(source);
            ADD_FAILURE() << "the run goes on";
        } catch (ErrDescr* end) {
            delete end;
        }
        EXPECT_EQ(Macro().invocationDepth, 0);
        EXPECT_EQ(Macro().invocation, nullptr);
        return Messages();
    }

private:
    MacroLimits savedLimits_;
};

struct Case {
    const char16_t* source;
    const char* produced;
    const char* messages;
};

inline void RunCases(MacroTextTest& test, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(String(c.source)));
        ResetMacroState();
        ErrorTable->Reset();
        EXPECT_EQ(test.Preprocess(c.source), c.produced);
        EXPECT_EQ(test.Messages(), c.messages);
    }
}

}  // namespace macrotext
