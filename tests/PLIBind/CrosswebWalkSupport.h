#pragma once
// The cross-reference walk over whole parses: the source is parsed with name
// resolution, the data-flow marks are set, both walks run on a recording
// collector, and the calls are read back as compact texts.
#include "PLIBind/BindTestSupport.h"
#include "PLIBind/Crossweb/Walk.h"
#include "PliFlow/PliFlow.h"
#include "servicelib/Crossweb.h"

#include <algorithm>
#include <map>
#include <memory>

class CrosswebWalkTest : public BindTest {
protected:
    void SetUp() override {
        BindTest::SetUp();
        static const char16_t* const kTable[xref::kRelationKinds][3] = {
            {u"docnt", u"DoWithCnt", u"Counter"}, {u"else", u"If4Else", u"Else"},
            {u"ifcond", u"If", u"Condition"},     {u"impl", u"CtrlConst", u"Impl"},
            {u"parproc", u"ParentProc", u"SubProc"}, {u"ports", u"Data", u"Use"},
            {u"prlabel", u"Proc", u"Label"},      {u"selcond", u"Select", u"Cond"},
            {u"then", u"If4Then", u"Then"},       {u"vardecl", u"Instances", u"Decl"},
            {u"when", u"Select", u"When"},        {u"whencond", u"Case", u"When"},
            {u"DoSp", u"DoStat", u"DoSpec"},      {u"nextStat", u"prevStat", u"nextStat"},
            {u"jumps", u"GotoStat", u"Label"},
        };
        for (int k = 0; k < xref::kRelationKinds; ++k) {
            records_[k] = std::make_unique<crossweb::Relationship>(String(kTable[k][0]), String(kTable[k][1]),
                                                                   String(kTable[k][2]));
            xref::relationships[k] = records_[k].get();
        }
    }
    void TearDown() override {
        recorder_.reset();
        xref::EndWalks();
        PliFlow(nullptr);
        for (auto*& record : xref::relationships) record = nullptr;
        BindTest::TearDown();
    }

    // Parses `source`, sets the access marks and runs both walks over the
    // program block's body as the export does.
    CpliProgram* Walk(const std::string& source) {
        CpliProgram* program = Parse(source);
        EXPECT_NE(program->ParseStatus, CpliProgram::Bad) << source;
        PliFlow(program);
        return WalkParsed(program);
    }
    CpliProgram* WalkParsed(CpliProgram* program) {
        recorder_.reset();
        recorder_ = std::make_unique<crossweb::RecordingCollector>();
        CNode* body = program->GetProgramBlock()->GetBody();
        xref::BeginWalk(0);
        xref::CrosswebWalk(body, nullptr);
        firstWalkCalls_ = recorder_->Calls().size();
        xref::BeginWalk(1);
        xref::CrosswebWalk(body, nullptr);
        return program;
    }

    const std::vector<crossweb::CollectorCall>& Calls() const { return recorder_->Calls(); }
    bool InFirstWalk(std::size_t index) const { return index < firstWalkCalls_; }

    // The name of a node in the texts below: "KIND text" of its entity, "?"
    // without one, "null" for none.
    std::string NameOf(const CNode* node) const {
        if (!node) return "null";
        for (const auto& call : Calls()) {
            if (call.node != node) continue;
            if (call.operation == "GenEntity")
                return std::string(call.texts[0].ToConstChar()) + " " + call.texts[1].ToConstChar();
            if (call.operation == "GenPortWithAttrs") return std::string("PORT ") + call.texts.back().ToConstChar();
        }
        return "?";
    }

    // The entities of the first walk, one a line: two blanks per open level,
    // then "KIND text".
    std::vector<std::string> Outline() const {
        std::vector<std::string> lines;
        int level = 0;
        for (std::size_t i = 0; i < firstWalkCalls_; ++i) {
            const auto& call = Calls()[i];
            if (call.operation == "IncOffset") ++level;
            if (call.operation == "DecOffset") --level;
            if (call.operation == "GenEntity")
                lines.push_back(std::string(std::size_t(2 * level), ' ') + call.texts[0].ToConstChar() + " " +
                                call.texts[1].ToConstChar());
            if (call.operation == "GenPortWithAttrs")
                lines.push_back(std::string(std::size_t(2 * level), ' ') + "PORT " + call.texts.back().ToConstChar());
        }
        return lines;
    }
    // The outline lines that contain `part`.
    std::vector<std::string> OutlineWith(const std::string& part) const {
        std::vector<std::string> lines;
        for (const std::string& line : Outline())
            if (line.find(part) != std::string::npos) lines.push_back(line);
        return lines;
    }

    // "tag first -> second" of the relations of one walk whose tag is `tag`
    // (every tag for "").
    std::vector<std::string> Relations(const std::string& tag = "", bool firstWalk = true) const {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < Calls().size(); ++i) {
            const auto& call = Calls()[i];
            if (call.operation != "GenRelation" || InFirstWalk(i) != firstWalk) continue;
            const std::string name = call.texts.empty() ? "" : call.texts[0].ToConstChar();
            if (!tag.empty() && name != tag) continue;
            lines.push_back(name + " " + NameOf(call.node) + " -> " + NameOf(call.other));
        }
        return lines;
    }

    // "Name=value" of the attributes of the entities named `entity` as the
    // collector keeps them: in the order of first setting, the last value
    // winning.
    std::vector<std::string> Attributes(const std::string& entity) const {
        std::vector<std::string> names;
        std::map<std::string, std::string> values;
        for (const auto& call : Calls()) {
            if (call.operation != "GenAttr" || NameOf(call.node) != entity) continue;
            const std::string name = call.texts[0].ToConstChar();
            if (!values.count(name)) names.push_back(name);
            values[name] = call.texts[1].ToConstChar();
        }
        std::vector<std::string> lines;
        for (const std::string& name : names) lines.push_back(name + "=" + values[name]);
        return lines;
    }
    // "entity=value" of every first-walk setting of the attribute `name`, in order.
    std::vector<std::string> Settings(const std::string& name) const {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < firstWalkCalls_; ++i) {
            const auto& call = Calls()[i];
            if (call.operation == "GenAttr" && call.texts[0].ToConstChar() == name)
                lines.push_back(NameOf(call.node) + "=" + call.texts[1].ToConstChar());
        }
        return lines;
    }

    // Every operation of the second walk, in order.
    std::vector<std::string> SecondWalkOperations() const {
        std::vector<std::string> operations;
        for (std::size_t i = firstWalkCalls_; i < Calls().size(); ++i) operations.push_back(Calls()[i].operation);
        return operations;
    }
    int Count(const std::string& operation, bool firstWalk) const {
        int n = 0;
        for (std::size_t i = 0; i < Calls().size(); ++i) n += Calls()[i].operation == operation && InFirstWalk(i) == firstWalk;
        return n;
    }

private:
    std::unique_ptr<crossweb::Relationship> records_[xref::kRelationKinds];
    std::unique_ptr<crossweb::RecordingCollector> recorder_;
    std::size_t firstWalkCalls_ = 0;
};
