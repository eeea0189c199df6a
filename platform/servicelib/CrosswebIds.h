#pragma once
// Cross-reference ids of nodes: the number under which the cross-reference
// export knows a node, and its text. A node has no id until one is created;
// ids are keyed by node, so they are forgotten before a new program's nodes
// are made.
#include "baselib/String.h"
#include "servicelib/Export.h"

class CNode;
class LNodeIDPList;

namespace crossweb {

// The node's id, made at the first call (1, 2, ... in order of creation);
// 0 for null.
SERVICELIB_API unsigned CreateCWID(CNode* node);
// The text of the node's id; empty when it has none.
SERVICELIB_API String GetCWID(CNode* node);
// Forgets every id.
SERVICELIB_API void ResetCWIDs();
// The node of an id; null for an id never made.
SERVICELIB_API CNode* GetNodeByCWID(unsigned id);
// Every id made, in order of creation.
SERVICELIB_API const LNodeIDPList& IDs();

// The text form of an id in node lists and node keys: eight upper-case
// hexadecimal digits. ParseCWID reads exactly what CWIDToString writes
// (one to eight hexadecimal digits); false for anything else.
SERVICELIB_API String CWIDToString(unsigned id);
SERVICELIB_API bool ParseCWID(const String& text, unsigned& id);

// The cross-reference collector, as far as the entity-relationship export
// asks it: the text of a record's "CWID" or "PortId" attribute.
class SERVICELIB_API CCrossweb {
public:
    // `id` when the node has one (the caller passes GetCWID of the node);
    // otherwise the node gets its id now and that is the text. The entity
    // name, kind and attribute name say which record asks.
    String AddLazyCWID(const String& entityName, const String& kind, const String& attribute, const String& id,
                       CNode* node);
};

// The process's collector.
SERVICELIB_API extern CCrossweb Crossweb;

}  // namespace crossweb
