#pragma once
// Whole parses of small source texts: a temporary project folder, the PL/I
// settings restored after each test, the messages raised, and the parsed
// statements.
#include "PliParse/ParseDriver.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Debug/DebugStore.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class ParseTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSettings_ = *PLICfg;
        savedProject_ = cfg->GetProjectPath();
        char pattern[] = "/tmp/pliparse-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        project_ = pattern;
        cfg->SetProjectPath(String(project_.string()));
        PLICfg->SetskipRoda(true);
    }
    void TearDown() override {
        SetProgram(nullptr);
        scope_.reset();
        arena_.reset();
        *PLICfg = savedSettings_;
        cfg->SetProjectPath(savedProject_);
        std::filesystem::remove_all(project_);
    }

    // Parses `source` as the main member "T.pli". Every line is shifted one
    // column right so that it starts inside the default margins (2 to 72).
    CpliProgram* Parse(const std::string& source) {
        std::istringstream lines(source);
        std::ofstream out(project_ / "T.pli", std::ios::binary);
        for (std::string line; std::getline(lines, line);) out << ' ' << line << '\n';
        out.close();
        return ParseFile("T.pli");
    }

    // Parses a file of the project folder (named relative to it) as it stands.
    CpliProgram* ParseFile(const std::string& name) {
        ErrorTable->Reset();
        FileTable->Reset();
        messages.clear();
        scope_.reset();
        arena_ = std::make_unique<NodeArena>();
        scope_ = std::make_unique<NodeArena::Scope>(*arena_);
        testing::internal::CaptureStdout();
        program_ = PliParse(0, name.c_str());
        output = testing::internal::GetCapturedStdout();
        for (const ReportedMessage& m : ErrorTable->Messages())
            messages.push_back(std::to_string(m.number) + " " + std::to_string(m.where.Line() + 1) + ":" +
                               std::to_string(m.where.Column() + 1));
        return program_;
    }

    // The statements of the program's first procedure (the generated main
    // procedure for loose statements), or of the program block without one.
    CSequence* Statements() const {
        CpliProgramBlock* block = program_ ? program_->GetProgramBlock() : nullptr;
        if (!block || !block->GetBody()) return nullptr;
        for (CSeqIterator it(block->GetBody()); it; ++it)
            if ((*it)->IsKindOf(CpliProcedure::ClassMark())) return static_cast<CpliProcedure*>(*it)->GetBody();
        return block->GetBody();
    }

    // The statements of Statements() without the leading entry and the
    // closing END that a generated main procedure adds.
    std::vector<CNode*> Written() const {
        std::vector<CNode*> nodes;
        for (CSeqIterator it(Statements()); it; ++it) {
            CNode* node = *it;
            if (node->GetAttribute(6) || node->IsKindOf(CpliEntry::ClassMark())) continue;
            nodes.push_back(node);
        }
        if (!nodes.empty() && nodes.back()->IsKindOf(CpliEnd::ClassMark()) && program_->GetProgramBlock() &&
            Statements() != program_->GetProgramBlock()->GetBody())
            nodes.pop_back();
        return nodes;
    }

    static std::string Xml(const CNode* node) { return NodeXMLText(const_cast<CNode*>(node)); }

    // Message numbers only, in order.
    std::vector<int> Numbers() const {
        std::vector<int> numbers;
        for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
        return numbers;
    }

    // How often a message was raised.
    int CountOf(int number) const {
        int n = 0;
        for (const ReportedMessage& m : ErrorTable->Messages()) n += m.number == number;
        return n;
    }

    std::vector<std::string> messages;  // "number line:col", one-based
    std::string output;                 // what the parse printed

    std::filesystem::path project_;
    CpliProgram* program_ = nullptr;

private:
    PLIConfiguration savedSettings_;
    String savedProject_;
    std::unique_ptr<NodeArena> arena_;
    std::unique_ptr<NodeArena::Scope> scope_;
};
