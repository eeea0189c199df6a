#pragma once
// How parser-built nodes record where they were written: keyword marks
// filled from tokens, extents from a first and a last token, and the node
// attributes the parser sets.
#include "VAZ/Common/Lex.h"
#include "VAZ/Nodes/Nodes.h"

// Node attributes set by the parser.
constexpr int kTemporaryNodeAttribute = 4;   // part of a parser-made temporary or copy
constexpr int kGeneratedAttribute = 6;       // made by the parser, not written
constexpr int kProcStartRegionAttribute = 8; // completed in a procedure-start region
constexpr int kProcEndRegionAttribute = 9;   // completed in a procedure-end region
// The assignment of a SELECT's selector to its temporary: it goes with the
// SELECT when branch pruning replaces the group.
constexpr int kSelectTemporaryAttribute = 11;

inline void MarkGenerated(CNode* node) { node->SetAttribute(kGeneratedAttribute); }
inline void MarkTemporary(CNode* node) { node->SetAttribute(kTemporaryNodeAttribute); }

// The program level: the program block, or the main procedure generated
// around statements written there. A procedure written at program level
// stays an outermost procedure when the generated one wraps it.
inline bool IsProgramLevel(const CNode* block) {
    return block && (IsNodeKind(block, CpliProgramBlock::ClassMark()) ||
                     (IsNodeKind(block, CpliProcedure::ClassMark()) && block->GetAttribute(kGeneratedAttribute)));
}

// A keyword mark of `token`: its range and id, present, changed when the
// token came out of macro expansion.
inline KeyLex MarkOf(const lex& token) {
    KeyLex mark(token.start.ToFC(), token.stop.ToFC(), token.id);
    mark.SetChanged(token.Expanded());
    return mark;
}

// Extent halves taken from one token.
template <class Node>
Node* StartAt(Node* node, const lex& token) {
    node->SetNodeStart(token.start.ToFC());
    node->SetstartID(unsigned(token.id));
    return node;
}
template <class Node>
Node* EndAt(Node* node, const lex& token) {
    node->SetNodeEnd(token.stop.ToFC());
    node->SetstopID(unsigned(token.id));
    return node;
}

// Extent of a node built from one token.
template <class Node>
Node* FromToken(Node* node, const lex& token) {
    return EndAt(StartAt(node, token), token);
}

// Extent from `first`'s start to `last`'s end.
template <class Node, class First, class Last>
Node* Spanning(Node* node, const First* first, const Last* last) {
    node->SetNodeStart(first->NodeStart());
    node->SetstartID(first->GetstartID());
    node->SetNodeEnd(last->NodeEnd());
    node->SetstopID(last->GetstopID());
    return node;
}

// Copies the start or the end half of another node's extent.
template <class To, class From>
void CopyStart(To* to, const From* from) {
    to->SetNodeStart(from->NodeStart());
    to->SetstartID(from->GetstartID());
}
template <class To, class From>
void CopyEnd(To* to, const From* from) {
    to->SetNodeEnd(from->NodeEnd());
    to->SetstopID(from->GetstopID());
}
