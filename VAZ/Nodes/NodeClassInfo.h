#pragma once
// The node family as data, generated from the same table as the classes: for
// listing the family, registering it, and walking members without knowing the
// class (tests, dumps, tools).
#include "VAZ/Common/Export.h"
#include "baselib/ObjectStore.h"

#include <string_view>

class CNode;
class NodeRef;
class KeyLex;

enum class NodeMemberKind {
    Flag, Integer, Unsigned, Enum, String, Key, TypeRef, Son, Link, LinkList, TypeList, Layout, Raw
};

struct NodeMemberInfo {
    const char* name;
    NodeMemberKind kind;
    const char* check;   // son, link: the class the accessors check against
    int line;            // son, link: line of the setter's report; link list: of the getter's
    int getLine;         // link: line of the getter's report
    // Accessor thunks (null where the member has none).
    void (*setSon)(CNode* self, CNode* son);
    CNode* (*getSon)(CNode* self);
    void (*setLink)(CNode* self, NodeRef* ref);
    CNode* (*getLink)(CNode* self);
    KeyLex* (*key)(CNode* self);
    bool made;           // the constructors give it a value (a son: a new node)
    bool stored;         // persisted
    bool copied;         // deep-copied
    bool dumped;         // written to the XML dump
    // The member itself, typed by `kind`: bool, int, unsigned, an int-sized
    // enumeration, String, KeyLex, TypeRef, NodeRef, NodeRef*, NodeRefPList*,
    // TypeRefPList*, TextLayout*; a raw member is of its own declared type.
    void* (*field)(CNode* self);
    bool seldom = false;  // kept in the level's part made on first write (see SeldomMembers)
};

struct NodeClassInfo {
    int index;                   // family index: the class mark minus CpliNode::iFamily
    const char* name;            // "CpliAssignment"
    const char* base;            // "CpliStatement"; CNode, CExpr or CType for the roots
    const char* file;            // declaring file, "Assn"
    const char* persistentName;  // "pliAssignment"
    const char* path;            // check path, "VAZ\\Nodes\\Assn"
    CNode* (*make)();            // a new node from the default constructor
    CNode* (*check)(CNode*);     // the checked downcast's check; null for CpliAttribute
    int castLine;                // line the downcast reports
    const NodeMemberInfo* members;  // own members in declaration order
    int memberCount;
    bool described;              // a member table names the class (members may be none)
};

// The 166 classes in family order.
VAZ_API const NodeClassInfo* NodeClasses();
// The registration records {persistent name, Create function, 0, 0} in family order.
VAZ_API const SerialInfo* NodeFamilySerialInfo();
// The class of that name, or null.
VAZ_API const NodeClassInfo* FindNodeClass(std::string_view name);
// The class of a PL/I node; null for null and for nodes of other families.
VAZ_API const NodeClassInfo* NodeClassOf(const CNode* node);
// The base class among the PL/I node classes; null for the three roots.
VAZ_API const NodeClassInfo* NodeBaseClass(const NodeClassInfo& info);

// Calls f(member) for every member of a class, its bases' members first, each
// level in declaration order.
template <class F>
void ForEachMemberInfo(const NodeClassInfo* info, F&& f) {
    if (!info) return;
    ForEachMemberInfo(NodeBaseClass(*info), f);
    for (int k = 0; k < info->memberCount; ++k) f(info->members[k]);
}

// Calls f(member, address of the member in `node`) for every member of the
// node's class, in the order above. Reaching a seldom-set member or one kept
// beside the node makes its part or its words: a walk that wants a few kinds
// takes ForEachMemberInfo and reaches only those.
template <class F>
void ForEachNodeMember(const NodeClassInfo* info, CNode* node, F&& f) {
    ForEachMemberInfo(info, [&](const NodeMemberInfo& m) { f(m, m.field(node)); });
}
template <class F>
void ForEachNodeMember(CNode* node, F&& f) {
    ForEachNodeMember(NodeClassOf(node), node, f);
}
