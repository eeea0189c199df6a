/*
 * Keeps the analysis context in file-level variables: setters replace the current program and
 * procedure, Enter and Leave calls push and pop blocks, DO groups and nodes, and the getters read
 * the newest entry or search outward from it. Parents, procedures and type tables are reached
 * through the function pointers in nodeLinks, so those lookups give null until SetContextNodeLinks
 * has installed them. The stacks hold plain pointers and delete nothing, so an entered object must
 * live until its Leave. NodesStack and NodesQueue are separate linked lists that own their entries
 * but not the nodes.
 */
#include "VAZ/Common/ContextStacks.h"

#include "baselib/Node.h"

#include <utility>
#include <vector>

CNode* __currentNode = nullptr;

namespace {

// All constant-initialised, so they exist before any static constructor runs.
CpliProgram* currentProgram = nullptr;
CpliProcedure* currentProcedure = nullptr;
NodeRef* currentProcedureRef = nullptr;
ContextNodeLinks nodeLinks;

std::vector<CpliBlock*> blockStack;
std::vector<CpliDo*> doStack;
// Newest last. A null node holds its place, so that the LeaveNode of its pair
// does not take the enclosing node away; searches pass over it.
std::vector<CNode*> enteredNodes;

template <class T>
T* TopOf(const std::vector<T*>& stack) {
    return stack.empty() ? nullptr : stack.back();
}

template <class T>
void PopFrom(std::vector<T*>& stack) {
    // pop_back on an empty vector is undefined behaviour, so an unpaired Leave must stop here.
    if (!stack.empty()) stack.pop_back();
}

CpliBlock* ParentBlock(CpliBlock* block) {
    return nodeLinks.parentBlock ? nodeLinks.parentBlock(block) : nullptr;
}

CpliProcedure* AsProcedure(CpliBlock* block) {
    return nodeLinks.asProcedure ? nodeLinks.asProcedure(block) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- current program

CpliProgram* GetProgram() { return currentProgram; }
void SetProgram(CpliProgram* program) { currentProgram = program; }
// Gives what SetProcedure stored last; GetCurrentProcedure works from blockStack instead, and the
// two are independent.
CpliProcedure* GetProcedure() { return currentProcedure; }
void SetProcedure(CpliProcedure* procedure) { currentProcedure = procedure; }
NodeRef* GetProcedureRef() { return currentProcedureRef; }
void SetProcedureRef(NodeRef* ref) { currentProcedureRef = ref; }

CTypeTable* GetTypeTable() {
    if (!currentProgram || !nodeLinks.typeTableOf) return nullptr;
    return nodeLinks.typeTableOf(currentProgram);
}

ContextNodeLinks SetContextNodeLinks(const ContextNodeLinks& links) {
    // A caller that swaps links for a while can pass the returned ones back to restore them.
    return std::exchange(nodeLinks, links);
}

// ---------------------------------------------------------------- blocks and DO groups

void EnterBlock(CpliBlock* block) { blockStack.push_back(block); }
void LeaveBlock() { PopFrom(blockStack); }
CpliBlock* GetCurrentBlock() { return TopOf(blockStack); }

CpliProcedure* GetCurrentProcedure() {
    // Starts at the current block itself, so a block that is a procedure is its own answer. Only
    // the top of blockStack counts; the rest of the way follows parent links.
    for (CpliBlock* block = GetCurrentBlock(); block; block = ParentBlock(block)) {
        if (CpliProcedure* procedure = AsProcedure(block)) return procedure;
    }
    return nullptr;
}

CpliProcedure* GetCurrentTopProcedure() {
    CpliProcedure* outermost = nullptr;
    for (CpliBlock* block = GetCurrentBlock(); block; block = ParentBlock(block)) {
        // Each hit replaces the one before, so the last stands. In a block of procedure B nested
        // in A, GetCurrentProcedure gives B and this gives A.
        if (CpliProcedure* procedure = AsProcedure(block)) outermost = procedure;
    }
    return outermost;
}

void EnterDo(CpliDo* group) { doStack.push_back(group); }
void LeaveDo() { PopFrom(doStack); }
CpliDo* GetCurrentDo() { return TopOf(doStack); }

// ---------------------------------------------------------------- entered nodes

void EnterNode(CNode* node) { enteredNodes.push_back(node); }

void LeaveNode() { PopFrom(enteredNodes); }

CNode* GetCurrentNode(int mark) {
    for (auto it = enteredNodes.rbegin(); it != enteredNodes.rend(); ++it) {
        // The null test must come first, as placeholders may lie on the stack.
        if (*it && (*it)->IsKindOf(mark)) return *it;
    }
    return nullptr;
}

// ---------------------------------------------------------------- NodesStack

NodesStack::~NodesStack() { Clear(); }

// top_ is already null through its member initialiser, so the Clear inside the assignment finds
// nothing to free.
NodesStack::NodesStack(const NodesStack& other) { *this = other; }

NodesStack& NodesStack::operator=(const NodesStack& other) {
    // Without this, Clear would free the very entries about to be copied.
    if (this == &other) return *this;
    Clear();
    // Copy in order: link each new entry behind the previous one.
    NodeEntry** link = &top_;
    for (const NodeEntry* e = other.top_; e; e = e->next_) {
        *link = new NodeEntry(e->node_);
        // Moves on to the new entry's own link. Calling Push for each entry instead would turn A,
        // B, C into C, B, A.
        link = &(*link)->next_;
    }
    return *this;
}

NodesStack::NodesStack(NodesStack&& other) noexcept : top_(std::exchange(other.top_, nullptr)) {}

NodesStack& NodesStack::operator=(NodesStack&& other) noexcept {
    if (this != &other) {
        Clear();
        top_ = std::exchange(other.top_, nullptr);
    }
    return *this;
}

// A null node can be pushed, and Pop then returns null just as for an empty stack; IsEmpty tells
// the two apart.
void NodesStack::Push(CNode* node) { top_ = new NodeEntry(node, top_); }

CNode* NodesStack::Pop() {
    NodeEntry* entry = top_;
    if (!entry) return nullptr;
    // The link and the node are both read before the entry is deleted.
    top_ = entry->next_;
    CNode* node = entry->GetNode();
    delete entry;
    return node;
}

CNode* NodesStack::Top() const { return top_ ? top_->GetNode() : nullptr; }

// Each step moves top_ on before deleting the old entry; deleting an entry does not free those
// behind it.
void NodesStack::Clear() {
    while (top_) delete std::exchange(top_, top_->next_);
}

// ---------------------------------------------------------------- NodesQueue

NodesQueue::~NodesQueue() { Clear(); }

NodesQueue::NodesQueue(const NodesQueue& other) { *this = other; }

NodesQueue& NodesQueue::operator=(const NodesQueue& other) {
    if (this == &other) return *this;
    Clear();
    // Push appends at the tail, so the copy keeps the order.
    for (const NodeEntry* e = other.head_; e; e = e->next_) Push(e->node_);
    return *this;
}

NodesQueue::NodesQueue(NodesQueue&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)), tail_(std::exchange(other.tail_, nullptr)) {}

NodesQueue& NodesQueue::operator=(NodesQueue&& other) noexcept {
    if (this != &other) {
        Clear();
        head_ = std::exchange(other.head_, nullptr);
        tail_ = std::exchange(other.tail_, nullptr);
    }
    return *this;
}

void NodesQueue::Push(CNode* node) {
    NodeEntry* entry = new NodeEntry(node);
    // tail_ is null exactly when the queue is empty; the first entry then becomes the head as
    // well.
    if (tail_) tail_->next_ = entry;
    else head_ = entry;
    tail_ = entry;
}

CNode* NodesQueue::Pop() {
    NodeEntry* entry = head_;
    if (!entry) return nullptr;
    head_ = entry->next_;
    // Once the last entry goes, tail_ must go too, or the next Push would write into a freed
    // entry.
    if (!head_) tail_ = nullptr;
    CNode* node = entry->GetNode();
    delete entry;
    return node;
}

CNode* NodesQueue::Top() const { return head_ ? head_->GetNode() : nullptr; }

void NodesQueue::Clear() {
    while (head_) delete std::exchange(head_, head_->next_);
    tail_ = nullptr;
}
