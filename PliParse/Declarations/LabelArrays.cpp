// Label arrays made from the subscripted labels of a block.
#include "PliParse/Declarations/LabelArrays.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DeclarationMessages.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Expressions.h"
#include "PliParse/NodeMarks.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int msgDeclaredTwice = 5073;

// What the elements of one array make of it.
struct LabelArray {
    const CpliLabel* first = nullptr;  // in source order
    std::unordered_set<int> subscripts;
    int low = 0;
    int high = 0;
    // The elements whose subscripts give the bounds.
    const CpliLabel* lowest = nullptr;
    const CpliLabel* highest = nullptr;
    NodeRef* declaration = nullptr;
};

// The subscripted label a list entry declares; null for any other entry.
CpliLabel* SubscriptedLabelOf(const NodeRefPEntry& entry) {
    NodeRef* slot = entry.GetItem();
    auto* declaration = slot ? NodeIf<CpliControlDeclare>(slot->Get()) : nullptr;
    auto* label = declaration ? NodeIf<CpliLabel>(declaration->GetImplementation()) : nullptr;
    return label && label->IsSubscripted() && label->GetDeclare() == declaration ? label : nullptr;
}

// Names compare without case.
std::u16string ArrayKey(const CpliLabel& label) {
    String name = label.GetLabelName();
    return std::u16string(name.Upper().view());
}

void AddElement(LabelArray& array, CpliLabel* label) {
    const int subscript = label->SubscriptValue();
    if (!array.first) {
        array.first = array.lowest = array.highest = label;
        array.low = array.high = subscript;
    } else if (subscript < array.low) {
        array.low = subscript;
        array.lowest = label;
    } else if (subscript > array.high) {
        array.high = subscript;
        array.highest = label;
    }
    if (array.subscripts.insert(subscript).second) return;
    const Pos at(CErrorTable::PositionOf(label));
    DeclarationError(&at, msgDeclaredTwice,
                     label->GetLabelName() + String(u"(") + label->GetSubscript() + String(u")"));
}

// A bound of the array at the element whose subscript it is.
CpliBound* BoundOf(int value, const CpliLabel& element) {
    // The subscript as the prefix wrote it: decimal digits.
    CpliExpr* magnitude = MakeFixedDecConst(unsigned(std::abs(value)));
    CpliExpr* bound = value < 0 ? new CpliUnaryOp(CpliUnaryOp::Minus, magnitude) : magnitude;
    for (CNode* node : {static_cast<CNode*>(magnitude), static_cast<CNode*>(bound)}) {
        node->SetNodeStart(element.NodeStart());
        node->SetNodeEnd(element.NodeEnd());
    }
    return new CpliBound(bound, nullptr);
}

// `name`(low:high) LABEL INTERNAL, placed at the first element.
CpliDeclare* MakeArrayDeclaration(const LabelArray& array) {
    const CpliLabel& first = *array.first;
    auto* attributes = new PliAttr();
    attributes->AddAttribute(aLABEL, nullptr);
    attributes->AddAttribute(aINTERNAL, nullptr);
    attributes->AddAttribute(synm_dimension_attribute, nullptr);
    attributes->SetDims(new CSequence(new CpliDimension(BoundOf(array.low, *array.lowest), BoundOf(array.high, *array.highest))));
    CpliDeclare* declaration = attributes->CompleteDeclareAttributes(first.GetLabelName(), nullptr);
    declaration->SetNodeStart(first.NodeStart());
    declaration->SetNodeEnd(first.NodeEnd());
    declaration->Ident = first.GetDeclare()->Ident;
    MarkGenerated(declaration);
    return declaration;
}

// Whether the declaration is a DECLAREd array of LABEL: `DCL L(40) LABEL;`
// names the array whose elements the prefixes L(n): are.
bool IsDeclaredLabelArray(const CpliDeclare& declaration) {
    if (declaration.Implicit || declaration.GetParent()) return false;
    if (auto* control = NodeIf<CpliControlDeclare>(&declaration); control && control->from_implementation) return false;
    auto* array = NodeIf<CpliArrayConstructor>(declaration.GetTypeConstructor());
    auto* item = array ? NodeIf<CpliSimpleConstructor>(array->GetItem()) : nullptr;
    return item && NodeIf<CpliLabelType>(item->GetType());
}

// The names (upper-cased) of the block's DECLAREd label arrays.
std::unordered_set<std::u16string> DeclaredLabelArrays(const NodeRefPList& declarations) {
    std::unordered_set<std::u16string> names;
    for (NodeRefPEntry* e = declarations.First(); e; e = e->Next()) {
        auto* declaration = e->GetItem() ? NodeIf<CpliDeclare>(e->GetItem()->Get()) : nullptr;
        if (!declaration || SubscriptedLabelOf(*e) || !IsDeclaredLabelArray(*declaration)) continue;
        String name = declaration->Repr;
        names.insert(std::u16string(name.Upper().view()));
    }
    return names;
}

bool HoldsSubscriptedLabels(const NodeRefPList& declarations) {
    for (NodeRefPEntry* e = declarations.First(); e; e = e->Next())
        if (SubscriptedLabelOf(*e)) return true;
    return false;
}

}  // namespace

void DeclareLabelArrays(CpliBlock& block) {
    NodeRefPList* declarations = block.SubDeclarations;
    // Nearly every block has none: nothing is made for it.
    if (!declarations || !HoldsSubscriptedLabels(*declarations)) return;
    std::vector<LabelArray> arrays;
    std::unordered_map<std::u16string, std::size_t> byName;
    // The array of each entry, by position in the list; kNone for the others.
    constexpr std::size_t kNone = ~std::size_t(0);
    std::vector<std::size_t> arrayOf;
    for (NodeRefPEntry* e = declarations->First(); e; e = e->Next()) {
        CpliLabel* label = SubscriptedLabelOf(*e);
        if (!label) {
            arrayOf.push_back(kNone);
            continue;
        }
        const auto [found, added] = byName.try_emplace(ArrayKey(*label), arrays.size());
        if (added) arrays.emplace_back();
        AddElement(arrays[found->second], label);
        arrayOf.push_back(found->second);
    }

    // A name the block DECLAREs as a label array is that array: its
    // elements' declarations leave the list and none is made.
    const std::unordered_set<std::u16string> declared = DeclaredLabelArrays(*declarations);
    std::vector<NodeRef*> kept;
    kept.reserve(arrayOf.size());
    std::size_t index = 0;
    for (NodeRefPEntry* e = declarations->First(); e; e = e->Next(), ++index) {
        if (arrayOf[index] == kNone) {
            kept.push_back(e->GetItem());
            continue;
        }
        LabelArray& array = arrays[arrayOf[index]];
        if (array.declaration || declared.count(ArrayKey(*array.first))) continue;
        array.declaration = HoldImplicitDeclaration(&block, MakeArrayDeclaration(array));
        kept.push_back(array.declaration);
    }
    declarations->Reset();
    for (NodeRef* slot : kept) declarations->AddToTail(slot);
}
