// Framework pieces of the node classes that the tables cannot say.
#include "VAZ/Nodes/NodeClassInfo.h"
#include "VAZ/Nodes/Nodes.h"

#include <array>

// Registers the node classes as one family, links son slots into chains, and finds class records
// by name or by node. Registration must come first: iFamily is 0 until then, and NodeClassOf
// answers null.
int CpliNode::iFamily = 0;

int RegisterNodeFamily() {
    if (!CpliNode::iFamily)
        CpliNode::iFamily = RegisterPersistent("VAZ.dll", NodeFamilySerialInfo(), kNodeClassCount);
    return CpliNode::iFamily;
}

// Follows the chain to its empty end, so slots keep the order of the calls; passing the returned
// link as the next head avoids walking the earlier slots again.
NodeLink* ChainSon(NodeLink* head, NodeRef& slot) {
    NodeLink* link = head;
    while (*link) link = &(*link)->NextLink();
    *link = &slot;
    return &slot.NextLink();
}

std::string NodeFamilyText() {
    std::string text;
    const NodeClassInfo* classes = NodeClasses();
    for (int i = 0; i < kNodeClassCount; ++i) {
        const NodeClassInfo& c = classes[i];
        text += std::to_string(c.index) + ' ' + c.name + ' ' + c.base + ' ' + c.file + '\n';
    }
    return text;
}

const NodeClassInfo* FindNodeClass(std::string_view name) {
    const NodeClassInfo* classes = NodeClasses();
    for (int i = 0; i < kNodeClassCount; ++i)
        if (name == classes[i].name) return &classes[i];
    return nullptr;
}

const NodeClassInfo* NodeClassOf(const CNode* node) {
    if (!node || !CpliNode::iFamily || node->Family() != CpliNode::iFamily) return nullptr;
    int index = node->LocalMark();
    return index >= 0 && index < kNodeClassCount ? &NodeClasses()[index] : nullptr;
}

const NodeClassInfo* NodeBaseClass(const NodeClassInfo& info) {
    // Resolved once by name: walks over whole trees ask for every node.
    static const std::array<const NodeClassInfo*, kNodeClassCount> bases = [] {
        std::array<const NodeClassInfo*, kNodeClassCount> out{};
        // A root's base, such as CNode, is not in the family table, so its entry is null, which
        // ends the recursion in ForEachMemberInfo.
        for (int i = 0; i < kNodeClassCount; ++i) out[i] = FindNodeClass(NodeClasses()[i].base.View());
        return out;
    }();
    return bases[info.index];
}
