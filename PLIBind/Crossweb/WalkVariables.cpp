// Variable uses: one entity per reference with its direction and the
// relation to its declaration; for control constants the relations to what
// they stand for and the jumps of a GOTO through them.
#include "PLIBind/Crossweb/WalkSupport.h"
#include "PliFlow/PliFlow.h"

#include <unordered_set>

namespace {

using namespace xref;

// Implicit declarations reported in this export.
std::unordered_set<const CNode*> reportedImplicit;

// What a label or entry mark stands for in relations: the label's declaration.
CNode* LabelTarget(CNode* label) {
    auto* mark = NodeIf<CpliLabel>(label);
    return Representative(mark ? mark->GetDeclare() : nullptr);
}

// The nodes a control constant's implementation names: the labels of an
// entry, the declaration of a label, or the implementing statement.
template <class Emit>
void ForEachImplementationTarget(CNode* implementation, Emit&& emit) {
    if (auto* entry = NodeIf<CpliEntry>(implementation)) {
        for (CSeqIterator it(entry->GetLabelMarks()); it; ++it) emit(LabelTarget(*it));
    } else if (NodeIf<CpliLabel>(implementation)) {
        emit(LabelTarget(implementation));
    } else {
        emit(Representative(implementation));
    }
}

// `text` is the entity's: only the first walk sends it (the second passes none).
void Open(const Word& kind, CpliVar* reference, CNode* parent, std::u16string_view text) {
    if (FirstWalk()) {
        Collector().GenEntity(kind, reference, parent, text, -1);
        MarkFaked(reference);
    }
    Collector().CreateCWID(reference);
    if (FirstWalk()) Collector().IncOffset(reference);
    WalkSons(reference, reference);
}

void Close(CpliVar* reference, CpliDeclare* declaration) {
    if (!FirstWalk()) return;
    Relate(rVardecl, reference, Representative(declaration));
    Collector().GenAttr(reference, u"VarName"_text, NameView(declaration));
    Collector().DecOffset();
}

void ControlUsage(CpliVar* reference, CpliControlDeclare* declaration, CNode* parent) {
    const Header header = FirstWalk() ? HeaderText(reference) : Header();
    Open(u"CNTRL"_text, reference, parent, header.View());
    GenImplicitDeclaration(reference);
    if (CpliNode* implementation = declaration->GetImplementation(); implementation && FirstWalk()) {
        if (NodeIf<CpliGoto>(parent))
            ForEachImplementationTarget(implementation, [&](CNode* target) { Relate(rJumps, parent, target); });
        ForEachImplementationTarget(implementation, [&](CNode* target) { Relate(rImpl, reference, target); });
    }
    Close(reference, declaration);
}

void DataUsage(CpliVar* reference, CpliDeclare* declaration, CNode* parent) {
    Open(u"VAR"_text, reference, parent, FirstWalk() ? NameView(declaration) : std::u16string_view());
    // "IN" written, "OUT" read, "INOUT" both.
    static const char* const kUsage[] = {"", "OUT", "IN", "INOUT"};
    Collector().GenAttr(reference, u"VarUsage"_text, kUsage[int(isWriting(reference)) * 2 + int(isReading(reference))]);
    GenImplicitDeclaration(reference);
    Close(reference, declaration);
}

}  // namespace

namespace xref {

void GenVariableUsage(CpliVar* reference, CNode* parent) {
    CpliDeclare* declaration = reference->GetDeclare();
    if (!declaration || !HasValidPosition(reference) || !ParentAllows(parent)) return;
    if (reference->GetAttribute(kSynthetic) || reference->GetAttribute(kEmbeddedGenerated)) return;
    if (auto* control = NodeIf<CpliControlDeclare>(declaration))
        ControlUsage(reference, control, parent);
    else
        DataUsage(reference, declaration, parent);
}

void GenImplicitDeclaration(CpliVar* reference) {
    CpliDeclare* declaration = reference->GetDeclare();
    if (!declaration || !declaration->Implicit || !reportedImplicit.insert(declaration).second) return;
    declaration->SetNodeStart(reference->NodeStart());
    declaration->SetNodeEnd(reference->NodeEnd());
    GenDeclaration(declaration, reference);
}

void ForgetImplicitDeclarations() { reportedImplicit.clear(); }

}  // namespace xref
