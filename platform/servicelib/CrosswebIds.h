#pragma once
// Cross-reference ids of nodes: the number under which the cross-reference
// export knows a node, and its text. A node has no id until one is created;
// ids are keyed by node, so they are forgotten before a new program's nodes
// are made.
#include "baselib/String.h"
#include "servicelib/Export.h"

#include <functional>

class CNode;
class LNodeIDPList;

namespace crossweb {

namespace detail {
// The last two nodes asked for and their ids (null and 0 when none): an
// export asks for a node's id and its parent's by turns, then the node's
// again for its level and attributes. Kept by the functions below.
struct RecentCWIDs {
    const CNode* node[2] = {nullptr, nullptr};
    unsigned id[2] = {0, 0};
};
SERVICELIB_API extern RecentCWIDs recentCWIDs;
SERVICELIB_API unsigned LookUpCWID(CNode* node);

// A node's id and a number its user keeps beside it: the collector's index
// of the node's records, so that one look-up by node finds both. Whoever
// reads `beside` checks it (the ids and the collector are emptied apart).
struct IdEntry {
    unsigned id = 0;  // 0 once forgotten
    unsigned beside = ~0u;
};
// The entry of `node` (not null), its id made when it has none, as
// CreateCWID makes it; valid until the next id is made.
SERVICELIB_API IdEntry& EntryOfCWID(CNode* node);
// The node's entry when it has one, else null; nothing is made.
SERVICELIB_API const IdEntry* FindCWIDEntry(const CNode* node);
}  // namespace detail

// The node's id, made at the first call (1, 2, ... in order of creation);
// 0 for null.
inline unsigned CreateCWID(CNode* node) {
    const detail::RecentCWIDs& recent = detail::recentCWIDs;
    if (node == recent.node[0]) return recent.id[0];
    if (node == recent.node[1]) return recent.id[1];
    return detail::LookUpCWID(node);
}
// The text of the node's id (CWIDToString); empty when it has none.
SERVICELIB_API String GetCWID(CNode* node);
// Forgets every id.
SERVICELIB_API void ResetCWIDs();
// Forgets the id of a node about to be freed (its number is not given again).
SERVICELIB_API void ForgetCWID(CNode* node);
// The node of an id; null for an id never made.
SERVICELIB_API CNode* GetNodeByCWID(unsigned id);
// Every id kept, in order of creation.
SERVICELIB_API const LNodeIDPList& IDs();
// The entries of IDs(), counted or visited as (node, id) without making the list.
SERVICELIB_API int CountCWIDs();
SERVICELIB_API void ForEachCWID(const std::function<void(CNode*, unsigned)>& visit);
// The highest id given since the last reset or seed, also when its node was
// forgotten: new ids are always above it.
SERVICELIB_API unsigned HighestCWID();
// Restores the ids of a saved model: forgets every id, then gives each node
// of `saved` its saved id. An entry without a node carries the highest id the
// model ever gave (saved with the list); later ids continue above it. Entries
// with id 0 or an id above that mark (above the list's length when the list
// has no mark) are skipped; a node or id given twice keeps its first entry.
SERVICELIB_API void SeedCWIDs(const LNodeIDPList& saved);

// The one text form of an id, wherever an id is written (entity attributes,
// node lists, node keys, the cross-reference records): eight upper-case
// hexadecimal digits. ParseCWID reads exactly what CWIDToString writes
// (one to eight hexadecimal digits); false for anything else.
SERVICELIB_API String CWIDToString(unsigned id);
SERVICELIB_API bool ParseCWID(const String& text, unsigned& id);

}  // namespace crossweb
