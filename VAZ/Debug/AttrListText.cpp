#include "VAZ/Debug/DebugStore.h"

// The attribute set of a declaration is not yet held by CpliAttribute: until
// the declaration-attribute classes bring it, the list shows empty.
String AttrListText(const CpliAttribute&) { return String(); }
