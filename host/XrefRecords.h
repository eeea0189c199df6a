#pragma once
// The cross-reference records on the host's side: taken from the collector
// after a run, and printed as a stable text by "zvanalyze xref".
#include "repository/Records.h"

#include <string>
#include <utility>
#include <vector>

// The collector's records of the run (the collector starts empty again).
XrefRecords TakeCollectedXref();
// Gives the collector the room of records taken and done with (their long
// texts), so that the next run's records reuse it; `xref` is then left with
// records of no meaning, to be dropped.
void KeepXrefRoom(XrefRecords& xref);

// The text of one source's records by owner (the source's own first, then
// its rules runs'): the module, the files, then the entities nested by
// container, each with its attributes (an attribute of another owner names
// it), then the attributes of nodes without an entity, then the relations.
std::string XrefText(const std::string& source, const std::vector<std::pair<std::string, XrefRecords>>& owners);
