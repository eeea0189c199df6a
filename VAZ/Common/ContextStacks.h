#pragma once
// Where the analysis passes are: the current program and procedure, the
// enclosing blocks and DO groups, and the nodes the running walk has entered.
// Process-wide and unguarded: one analysis runs at a time.
#include "VAZ/Common/Export.h"

class CNode;
class NodeRef;
class CTypeTable;
class CpliProgram;
class CpliProcedure;
class CpliBlock;
class CpliDo;

// ---------------------------------------------------------------- current program

VAZ_API CpliProgram* GetProgram();
VAZ_API void SetProgram(CpliProgram* program);
VAZ_API CpliProcedure* GetProcedure();
VAZ_API void SetProcedure(CpliProcedure* procedure);
VAZ_API NodeRef* GetProcedureRef();
VAZ_API void SetProcedureRef(NodeRef* ref);

// The type table of the current program; null when no program is set.
VAZ_API CTypeTable* GetTypeTable();

// ---------------------------------------------------------------- blocks and DO groups

// Pushes and pops come in pairs from the walks; a pop on an empty stack does
// nothing.
VAZ_API void EnterBlock(CpliBlock* block);
VAZ_API void LeaveBlock();
VAZ_API CpliBlock* GetCurrentBlock();
// The innermost and the outermost procedure around the current block, going
// outward through the blocks' parents; null when there is none.
VAZ_API CpliProcedure* GetCurrentProcedure();
VAZ_API CpliProcedure* GetCurrentTopProcedure();

VAZ_API void EnterDo(CpliDo* group);
VAZ_API void LeaveDo();
VAZ_API CpliDo* GetCurrentDo();

// ---------------------------------------------------------------- entered nodes

// Enter and Leave come in pairs; LeaveNode removes the newest entry (nothing
// when none is entered). A null node is never found, but keeps its pair
// balanced.
VAZ_API void EnterNode(CNode* node);
VAZ_API void LeaveNode();
// The newest entered node of the class `mark` (a class mark, tested with
// IsKindOf); null when none.
VAZ_API CNode* GetCurrentNode(int mark);

// The node the running pass visits; the tree walks of the other libraries set
// it, and internal errors are reported at its start. Nothing here reads it.
extern VAZ_API CNode* __currentNode;

// ---------------------------------------------------------------- links to the node classes

// What the block walk and GetTypeTable need of the node classes, kept apart so
// that this layer does not depend on them: the node classes install their
// links when the library loads (tests install doubles). A missing link reads
// as "no parent", "not a procedure", "no table".
struct ContextNodeLinks {
    CpliBlock* (*parentBlock)(CpliBlock* block) = nullptr;       // CpliBlock::GetParent
    CpliProcedure* (*asProcedure)(CpliBlock* block) = nullptr;   // null unless a CpliProcedure
    CTypeTable* (*typeTableOf)(CpliProgram* program) = nullptr;  // the program's TypeTable
};

// Installs the links and gives back the previous ones.
VAZ_API ContextNodeLinks SetContextNodeLinks(const ContextNodeLinks& links);

// ---------------------------------------------------------------- node stack and queue

// One entry of NodesStack and NodesQueue.
class VAZ_API NodeEntry {
public:
    explicit NodeEntry(CNode* node, NodeEntry* next = nullptr) : next_(next), node_(node) {}
    virtual ~NodeEntry() = default;
    NodeEntry(const NodeEntry&) = delete;
    NodeEntry& operator=(const NodeEntry&) = delete;

    // True when this entry holds a node other than `node`.
    virtual bool Differs(const CNode* node) const { return node_ != node; }
    virtual CNode* GetNode() const { return node_; }

    NodeEntry* Next() const { return next_; }

private:
    friend class NodesStack;
    friend class NodesQueue;
    NodeEntry* next_;
    CNode* node_;
};

// A stack of nodes. Each container owns its entries: a copy holds entries of
// its own, and Pop releases the entry it takes.
class VAZ_API NodesStack {
public:
    NodesStack() = default;
    ~NodesStack();
    NodesStack(const NodesStack& other);
    NodesStack& operator=(const NodesStack& other);
    NodesStack(NodesStack&& other) noexcept;
    NodesStack& operator=(NodesStack&& other) noexcept;

    void Push(CNode* node);
    CNode* Pop();                                 // null when empty
    CNode* Top() const;                           // null when empty
    NodeEntry* EntryTop() const { return top_; }  // valid until the next Pop
    bool IsEmpty() const { return top_ == nullptr; }

private:
    void Clear();
    NodeEntry* top_ = nullptr;
};

// A first-in first-out queue of nodes, with the ownership of NodesStack.
class VAZ_API NodesQueue {
public:
    NodesQueue() = default;
    ~NodesQueue();
    NodesQueue(const NodesQueue& other);
    NodesQueue& operator=(const NodesQueue& other);
    NodesQueue(NodesQueue&& other) noexcept;
    NodesQueue& operator=(NodesQueue&& other) noexcept;

    void Push(CNode* node);  // at the tail
    CNode* Pop();            // the oldest; null when empty
    CNode* Top() const;      // the oldest; null when empty
    bool IsEmpty() const { return head_ == nullptr; }

private:
    void Clear();
    NodeEntry* head_ = nullptr;
    NodeEntry* tail_ = nullptr;
};
