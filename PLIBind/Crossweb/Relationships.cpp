#include "PLIBind/Crossweb/Relationships.h"

#include "servicelib/Crossweb.h"

#include <array>
#include <new>

namespace xref {
namespace {

struct RelationText {
    const char* tag;
    const char* firstRole;
    const char* secondRole;
};

// In RelationKind order, which is also the order of making and deleting.
constexpr std::array<RelationText, kRelationKinds> kRelationTexts{{
    {"docnt", "DoWithCnt", "Counter"},
    {"else", "If4Else", "Else"},
    {"ifcond", "If", "Condition"},
    {"impl", "CtrlConst", "Impl"},
    {"parproc", "ParentProc", "SubProc"},
    {"ports", "Data", "Use"},
    {"prlabel", "Proc", "Label"},
    {"selcond", "Select", "Cond"},
    {"then", "If4Then", "Then"},
    {"vardecl", "Instances", "Decl"},
    {"when", "Select", "When"},
    {"whencond", "Case", "When"},
    {"DoSp", "DoStat", "DoSpec"},
    {"nextStat", "prevStat", "nextStat"},
    {"jumps", "GotoStat", "Label"},
}};

}  // namespace

crossweb::Relationship* relationships[kRelationKinds] = {};

void BuildRelationshipTable() {
    for (std::size_t row = 0; row < kRelationKinds; ++row) {
        const RelationText& text = kRelationTexts[row];
        relationships[row] = new (std::nothrow)
            crossweb::Relationship(String(text.tag), String(text.firstRole), String(text.secondRole));
    }
}

void DeleteRelationshipTable() {
    // Cleared as well as deleted: nothing can reach a record of a finished export.
    for (crossweb::Relationship*& relation : relationships) {
        delete relation;
        relation = nullptr;
    }
}

}  // namespace xref
