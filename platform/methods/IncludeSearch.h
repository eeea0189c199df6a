#pragma once
// Where the analysis host looks for the members a source includes. A
// workspace's registered sources are its include search list: the folders
// and extensions of the registered include members first (the types the
// verify does not take itself), then those of the other registered sources
// the host verifies, then the include folders and extensions of the
// workspace options. The host matches file names without regard to case (the
// extensions are kept in lower case), so a member "ACCTSTR" finds
// "ACCTSTR.INC". Folders are relative to the workspace folder; a folder
// whose name holds a comma cannot be given in the host's list and is left
// out.
#include "methods/Export.h"
#include "methods/Methods.h"

#include <QStringList>

class FrontEnd;

struct IncludeSearch {
    QStringList folders;     // "." for the workspace folder itself
    QStringList extensions;  // each with its leading "."
};

METHODS_API IncludeSearch RegisteredIncludeSearch(FrontEnd& frontEnd, const MethodAction& verify);
