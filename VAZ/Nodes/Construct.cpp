// Type constructors: factories that start with a present, empty list.
#include "VAZ/Nodes/Nodes.h"

CpliStructureConstructor* CpliStructureConstructor::Create() {
    auto* node = new CpliStructureConstructor();
    node->SetFields(new CSequence());
    return node;
}

CpliArrayConstructor* CpliArrayConstructor::Create() {
    auto* node = new CpliArrayConstructor();
    node->SetDimensions(new CSequence());
    return node;
}
