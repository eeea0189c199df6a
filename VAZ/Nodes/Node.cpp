// Framework pieces of the node classes that the tables cannot say.
#include "VAZ/Nodes/NodeClassInfo.h"
#include "VAZ/Nodes/Nodes.h"

int CpliNode::iFamily = 0;

int RegisterNodeFamily() {
    if (!CpliNode::iFamily)
        CpliNode::iFamily = RegisterPersistent("VAZ.dll", NodeFamilySerialInfo(), kNodeClassCount);
    return CpliNode::iFamily;
}

NodeRef** ChainSon(NodeRef** head, NodeRef& slot) {
    NodeRef** link = head;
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
