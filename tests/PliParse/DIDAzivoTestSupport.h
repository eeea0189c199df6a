/*
 * Gives each preprocessor test a known global state and short ways to run the lexer. SetUp copies
 * the PL/I settings and project path before it installs its own, and empties the error and file
 * tables; TearDown puts the copies back, then deletes the folder. A test passes source to
 * ScanFile, which first writes it below the project folder, or to ScanText, which needs no file.
 * Both drain a MacroLexer through ReadAll, and Dump or Starts turns the tokens into one string to
 * compare.
 */
#pragma once
// Shared set-up of the preprocessor tests: a temporary project folder, the
// PL/I settings restored after each test, and compact token dumps.
#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/MacroProcessor.h"
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/MacroTree/SourceStatistic.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class DIDAzivoTest : public ::testing::Test {
public:
    void SetUp() override {
        savedSettings_ = *PLICfg;
        savedProject_ = cfg->GetProjectPath();
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // rather than a string literal.
        char pattern[] = "/tmp/didazivoXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        project_ = pattern;
        cfg->SetProjectPath(String(project_));
        ErrorTable->Reset();
        FileTable->Reset();
        SetConf(DidAzivoConfiguration());
        inittranslation();
    }
    void TearDown() override {
        *PLICfg = savedSettings_;
        inittranslation();
        cfg->SetProjectPath(savedProject_);
        std::filesystem::remove_all(project_);
    }

    void WriteFile(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = std::filesystem::path(project_) / name;
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream closes at the end of this statement, so the bytes are written out
        // before a lexer opens the file; binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::vector<lex> ReadAll(MacroLexer& lexer) {
        std::vector<lex> tokens;
        for (lex t = lexer.NextRaw(); t.kind != ltEOF; t = lexer.NextRaw()) tokens.push_back(t);
        return tokens;
    }
    std::vector<lex> ScanFile(const std::string& name, const std::string& bytes) {
        WriteFile(name, bytes);
        MacroLexer lexer{String(name)};
        EXPECT_TRUE(lexer.Buffer().Open());
        return ReadAll(lexer);
    }
    static std::vector<lex> ScanText(const std::u16string& text) {
        MacroLexer lexer{String(text), Pos(1, Coord(0, 1, 1, 1))};
        lexer.Buffer().Open();
        return ReadAll(lexer);
    }

    // "kind'text'" per token, separated by blanks; a line feed shows as \n.
    static std::string Dump(const std::vector<lex>& tokens) {
        std::string out;
        for (const lex& t : tokens) {
            if (!out.empty()) out += ' ';
            std::string text = t.text.ToConstChar();
            // The replacement is a backslash and an n, with no line feed in it, so each pass
            // removes one and the search ends.
            for (std::size_t p; (p = text.find('\n')) != std::string::npos;) text.replace(p, 1, "\\n");
            out += std::to_string(int(t.kind)) + "'" + text + "'";
        }
        return out;
    }
    // "line.column" of each token's start.
    static std::string Starts(const std::vector<lex>& tokens) {
        std::string out;
        for (const lex& t : tokens)
            out += (out.empty() ? "" : " ") + std::to_string(t.start.Line()) + "." + std::to_string(t.start.Column());
        return out;
    }
    static std::vector<int> MessageNumbers() {
        std::vector<int> numbers;
        for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
        return numbers;
    }

    std::string project_;

private:
    PLIConfiguration savedSettings_;
    String savedProject_;
};
