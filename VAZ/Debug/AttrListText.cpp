#include "VAZ/Debug/DebugStore.h"
#include "VAZ/Nodes/Nodes.h"

// The attribute list of an attribute node's start tag: its mask as text.
String AttrListText(const CpliAttribute& attrs) { return AttrList(attrs.GetMask()); }
