#pragma once
// Scoped pairs over the support library's block, DO and node stacks: a pass
// that ends early by an exception still leaves every stack balanced.
#include "VAZ/Common/ContextStacks.h"

class BlockScope {
public:
    explicit BlockScope(CpliBlock* block) { EnterBlock(block); }
    ~BlockScope() { LeaveBlock(); }
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;
};

class DoScope {
public:
    explicit DoScope(CpliDo* group) { EnterDo(group); }
    ~DoScope() { LeaveDo(); }
    DoScope(const DoScope&) = delete;
    DoScope& operator=(const DoScope&) = delete;
};

class NodeScope {
public:
    explicit NodeScope(CNode* node) { EnterNode(node); }
    ~NodeScope() { LeaveNode(); }
    NodeScope(const NodeScope&) = delete;
    NodeScope& operator=(const NodeScope&) = delete;
};
