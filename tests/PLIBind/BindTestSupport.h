#pragma once
// BindERD over whole parses: the source is parsed with name resolution, then
// bound; the store's records read back as compact texts.
#include "PLIBind/ERD/ERD.h"
#include "PliParse/ParseTestSupport.h"
#include "baselib/Erd.h"

#include <map>

class BindTest : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        PLICfg->SetskipRoda(false);
        savedDetail_ = cfg->GetErdDetail();
        savedSource_ = cfg->GetSourceEntityName();
        cfg->SetSourceEntityName(String("T.pli"));
        cfg->SetErdDetail(1);
    }
    void TearDown() override {
        cfg->SetErdDetail(savedDetail_);
        cfg->SetSourceEntityName(savedSource_);
        Erd->Reset();
        ParseTest::TearDown();
    }

    // Parses and, when the parse is usable, binds as the host does.
    CpliProgram* Bind(const std::string& source) {
        Erd->Reset();
        CpliProgram* program = Parse(source);
        if (program->ParseStatus != CpliProgram::Bad) BindERD(program, "T.pli");
        return program;
    }

    static const CErdEntity* Entity(const char* kind, const std::string& name) {
        return Erd->Entities.GetPtr(String(kind), String(name));
    }
    // "Name=value" of every attribute, in order, joined by ",".
    static std::string Attrs(const CErdEntity* entity) {
        if (!entity) return "absent";
        std::string text;
        for (const CErdAttr& a : entity->Attrs()) {
            if (!text.empty()) text += ',';
            text += a.Name().ToConstChar() + "=" + a.Value().ToConstChar();
        }
        return text;
    }
    // One attribute's last value; "absent" without one.
    static std::string Attr(const char* kind, const std::string& name, const char* attr) {
        const CErdEntity* entity = Entity(kind, name);
        const CErdAttr* a = entity ? entity->FindAttr(String(attr)) : nullptr;
        return a ? a->Value().ToConstChar() : "absent";
    }
    // The entities as "KIND name", in order.
    static std::vector<std::string> Entities() {
        std::vector<std::string> list;
        for (const CErdEntity& e : Erd->Entities.Items()) list.push_back(e.Kind().ToConstChar() + " " + e.Name().ToConstChar());
        return list;
    }
    static std::vector<std::string> Relations() {
        std::vector<std::string> list;
        for (const CErdRelation& r : Erd->Relations.Items()) list.push_back(r.Text().ToConstChar());
        return list;
    }
    // The relations whose name is `relation`.
    static std::vector<std::string> RelationsNamed(const std::string& relation) {
        std::vector<std::string> list;
        for (const CErdRelation& r : Erd->Relations.Items())
            if (r.Relation().ToConstChar() == relation) list.push_back(r.Text().ToConstChar());
        return list;
    }
    int DecisionCount() const {
        CSequence* decisions = program_ ? program_->GetDecisions() : nullptr;
        return decisions ? decisions->Count() : 0;
    }

private:
    int savedDetail_ = 1;
    String savedSource_;
};
