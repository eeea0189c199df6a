#pragma once
// The node family as data, generated from the same table as the classes: for
// listing the family, registering it, and walking members without knowing the
// class (tests, dumps, tools).
#include "VAZ/Common/Export.h"
#include "baselib/ObjectStore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CNode;
class NodeRef;
class KeyLex;

enum class NodeMemberKind {
    Flag, Integer, Unsigned, Enum, String, Key, TypeRef, Son, Link, LinkList, TypeList, Layout, Raw
};

struct NodeMemberInfo;

// What the tables below dispatch to (generated): `member` numbers the one
// member table, `index` the family.
VAZ_API const char* NodeNameText(std::uint32_t at);
VAZ_API const NodeMemberInfo* NodeMembers();
VAZ_API void NodeMemberSetSon(int member, CNode* self, CNode* son);
VAZ_API CNode* NodeMemberGetSon(int member, CNode* self);
VAZ_API void NodeMemberSetLink(int member, CNode* self, NodeRef* ref);
VAZ_API CNode* NodeMemberGetLink(int member, CNode* self);
VAZ_API KeyLex* NodeMemberKey(int member, CNode* self);
VAZ_API void* NodeMemberField(int member, CNode* self);
VAZ_API CNode* MakeNodeOfClass(int index);
VAZ_API CNode* CheckNodeOfClass(int index, CNode* node);

// The tables hold no pointers: texts are offsets into the family's name pool
// and accessors the number of a case of a generated dispatch function, so the
// tables are read-only data the loader does not relocate (nothing of them is
// touched at load).

// A text of the name pool; converts to the text, or to null where there is none.
struct PoolText {
    std::uint32_t at;  // offset in the pool; 0: none
    operator const char*() const { return at ? NodeNameText(at) : nullptr; }
    std::string_view View() const { return at ? NodeNameText(at) : std::string_view(); }
    friend bool operator==(PoolText a, std::string_view b) { return a.View() == b; }
    friend std::string operator+(std::string a, PoolText b) { return a.append(b.View()); }
};

// An accessor: `Run(at, arguments...)`; false where the member has none.
constexpr std::uint16_t kNoNodeThunk = 0xFFFF;
template <auto Run>
struct NodeThunk {
    std::uint16_t at;
    explicit operator bool() const { return at != kNoNodeThunk; }
    friend bool operator==(NodeThunk thunk, std::nullptr_t) { return !thunk; }
    template <class... A>
    auto operator()(A... arguments) const { return Run(at, arguments...); }
};

struct NodeMemberInfo {
    PoolText name;
    NodeMemberKind kind;
    PoolText check;      // son, link: the class the accessors check against
    int line;            // son, link: line of the setter's report; link list: of the getter's
    int getLine;         // link: line of the getter's report
    // Accessors (false where the member has none).
    NodeThunk<&NodeMemberSetSon> setSon;    // (CNode* self, CNode* son)
    NodeThunk<&NodeMemberGetSon> getSon;    // CNode* (CNode* self)
    NodeThunk<&NodeMemberSetLink> setLink;  // (CNode* self, NodeRef* ref)
    NodeThunk<&NodeMemberGetLink> getLink;  // CNode* (CNode* self)
    NodeThunk<&NodeMemberKey> key;          // KeyLex* (CNode* self)
    bool made;           // the constructors give it a value (a son: a new node)
    bool stored;         // persisted
    bool copied;         // deep-copied
    bool dumped;         // written to the XML dump
    // The member itself, typed by `kind`: bool, int, unsigned, an int-sized
    // enumeration, String, KeyLex, TypeRef, NodeRef, NodeRef*, NodeRefPList*,
    // TypeRefPList*, TextLayout*; a raw member is of its own declared type.
    // void* (CNode* self)
    NodeThunk<&NodeMemberField> field;
    bool seldom = false;  // kept in the level's part made on first write (see SeldomMembers)
};

// A class's own members: a run of the one member table.
struct NodeMemberRun {
    std::uint16_t first;
    const NodeMemberInfo& operator[](int k) const { return NodeMembers()[first + k]; }
};

struct NodeClassInfo {
    int index;                   // family index: the class mark minus CpliNode::iFamily
    PoolText name;               // "CpliAssignment"
    PoolText base;               // "CpliStatement"; CNode, CExpr or CType for the roots
    PoolText file;               // declaring file, "Assn"
    PoolText persistentName;     // "pliAssignment"
    PoolText path;               // check path, "VAZ\\Nodes\\Assn"
    NodeThunk<&MakeNodeOfClass> make;     // CNode* (): a new node from the default constructor
    NodeThunk<&CheckNodeOfClass> check;   // CNode* (CNode*): the checked downcast's check; none for CpliAttribute
    int castLine;                // line the downcast reports
    NodeMemberRun members;       // own members in declaration order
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
