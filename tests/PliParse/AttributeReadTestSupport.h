#pragma once
// Attribute readers driven over real source text: the text goes through the
// preprocessor into a parser, the test calls a reader on it and looks at the
// attribute set, the messages ("number arg ..." or with their position) and
// the token left unread.
#include "../VAZ/ProgramTestSupport.h"
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/PliParse.h"
#include "PliParse/PliParser.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Layout/TextLayout.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace attribute_test {

inline std::string Join(const std::vector<std::string>& parts, const char* separator = " ") {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

// The keyword, or the number of a keyword-less attribute.
inline std::string NameOf(int a) {
    const std::string keyword = Text(AttrRepr(Attr(a)));
    return keyword.empty() ? std::to_string(a) : keyword;
}

// Attributes present, ascending.
inline std::string Mask(const CpliAttribute& set) {
    std::vector<std::string> names;
    for (int a = 0; a < kAttrCount; ++a)
        if (set.Is(Attr(a))) names.push_back(NameOf(a));
    return Join(names);
}

// Keyword items from the head of the list.
inline std::string Items(const CpliAttribute& set) {
    std::vector<std::string> names;
    for (const AttrItem& item : set.GetItems()) names.push_back(NameOf(item.attr));
    return Join(names);
}

class AttributeReadTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        savedSettings_ = *PLICfg;
        char pattern[] = "/tmp/pliparse-attrb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        project_ = pattern;
        savedProject_ = cfg->GetProjectPath();
        cfg->SetProjectPath(String(project_.string()));
        layoutBefore_ = layout;
        StartNewLayout();
        ErrorTable->Reset();
        ResetDiagnostics();
        ResetContextualDeclares();
    }
    void TearDown() override {
        parser_.reset();
        setup_.reset();
        delete layout;
        layout = layoutBefore_;
        cfg->SetProjectPath(savedProject_);
        *PLICfg = savedSettings_;
        std::filesystem::remove_all(project_);
        ErrorTable->Reset();
        ProgramTest::TearDown();
    }

    // Starts a parser over `source` (one line, shifted into the margins);
    // earlier messages are forgotten.
    PliParser& Feed(const std::string& source) {
        EXPECT_LE(source.size(), 70u) << "the right margin would cut the text";
        parser_.reset();
        setup_.reset();
        ErrorTable->Reset();
        std::ofstream(project_ / "A.pli", std::ios::binary) << " " << source << "\n";
        setup_ = std::make_unique<ParseSetup>(String("A.pli"));
        parser_ = std::make_unique<PliParser>(256);
        setup_->Start(*parser_);
        return *parser_;
    }

    // The text of the next token ("" at the end of input).
    std::string Rest() { return Text(parser_->Next().text); }

    // "number arg ..." of every message.
    static std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            std::string line = std::to_string(m.number);
            for (const String& a : m.args) line += " " + Text(a);
            out.push_back(line);
        }
        return out;
    }

    // "number line:col" of every message, one-based (columns of the shifted
    // line).
    static std::vector<std::string> Places() {
        std::vector<std::string> out;
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            const Pos at(m.where);
            out.push_back(std::to_string(m.number) + " " + std::to_string(at.Line()) + ":" +
                          std::to_string(at.Column()));
        }
        return out;
    }

    std::filesystem::path project_;

private:
    PLIConfiguration savedSettings_;
    String savedProject_;
    TextLayout* layoutBefore_ = nullptr;
    std::unique_ptr<ParseSetup> setup_;
    std::unique_ptr<PliParser> parser_;
};

}  // namespace attribute_test
