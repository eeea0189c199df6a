#pragma once
// Where the analysis host looks for the members a source includes: the
// folders and extensions of the registered include members (the types the
// verify does not take itself), the extensions of the other registered
// sources, then the include folders and extensions of the workspace options.
// The folders of the other registered sources are not given: the host looks in a program's own folder first, so a program
// included by one beside it is found, and a program elsewhere is found
// through an include folder the user names; a workspace of a thousand
// programs in a hundred folders would otherwise search every member in every
// unrelated program's folder. The host matches file names without regard to
// case (the extensions are kept in lower case), so a member "ACCTSTR" finds
// "ACCTSTR.INC". Folders are relative to the workspace folder; a folder
// whose name holds a comma cannot be given in the host's list and is left
// out.
#include "methods/Export.h"
#include "methods/Methods.h"

#include <QStringList>

class FrontEnd;

struct IncludeSearch {
    QStringList folders;     // "." for the workspace folder itself
    int registeredFolders = 0;  // the leading folders that are the registered members' (the rest the user's)
    QStringList extensions;  // each with its leading "."
};

METHODS_API IncludeSearch RegisteredIncludeSearch(FrontEnd& frontEnd, const MethodAction& verify);

// Why the workspace options' include folders `setting` (comma-separated)
// cannot be searched, for the options dialog to refuse them at once; empty
// when each one is a folder inside `workspaceFolder`. The host reads
// members only inside the workspace folder, by name, so an absolute folder,
// one with "..", one that is missing or one that leads out of the workspace
// through a link would be accepted and then never read.
METHODS_API QString IncludeFolderRefusal(const QString& setting, const std::string& workspaceFolder);
