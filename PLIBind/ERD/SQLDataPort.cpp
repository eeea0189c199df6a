/*
 * Holds borrowed pointers and two texts without following or freeing them; copy construction and
 * assignment each list the fields by hand, so a new field must be added to both or copies lose it.
 */
#include "PLIBind/ERD/SQLDataPort.h"

#include <utility>

CSQLDataPort::CSQLDataPort(CNode* node, CSequence* nodes, String text1, String text2, CNode* linkedNode)
    : linkedNode(linkedNode), node(node), nodes(nodes), text1(std::move(text1)), text2(std::move(text2)) {}

CSQLDataPort::CSQLDataPort(const CSQLDataPort& other)
    : CNode(other),
      linkedNode(other.linkedNode),
      node(other.node),
      nodes(other.nodes),
      text1(other.text1),
      text2(other.text2) {}

CSQLDataPort& CSQLDataPort::operator=(const CSQLDataPort& other) {
    CNode::operator=(other);
    linkedNode = other.linkedNode;
    node = other.node;
    nodes = other.nodes;
    text1 = other.text1;
    text2 = other.text2;
    return *this;
}
