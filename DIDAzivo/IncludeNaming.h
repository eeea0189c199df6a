#pragma once
// How a missing member's message names the include folders it searched. The
// workbench gives the folders of its registered include members before the
// folders its user named; a workspace keeps its members in many folders, so
// the message counts those instead of naming each, and names the user's:
// zvanalyze --set IncludeNaming.RegisteredFolders=N (the first N include
// directories are the registered members' folders; 0, the default, names
// every folder).
#include "DIDAzivo/Export.h"
#include "baselib/Configuration.h"

class DIDAZIVO_API IncludeNaming : public Configuration {
public:
    IncludeNaming();
    ~IncludeNaming() override;

    bool SetParameter(const String& line) override;
    void Reset() override;

    int RegisteredFolders = 0;
};

// The live setting (registered with the configuration registry at load).
DIDAZIVO_API IncludeNaming& IncludeNamingSettings();
