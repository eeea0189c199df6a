#pragma once
// The flow database's named cross-reference lists, kept in memory for the
// run; the host writes them into the workspace when the run ends.
//
// One list is open at a time. Records added while it is open replace the
// list's previous content when it is closed; a list opened and closed
// without records exists and is empty afterwards only when it was new or
// was written to. Reading walks the list as it stood when opened.
#include "baselib/String.h"
#include "servicelib/Export.h"

#include <map>
#include <vector>

class SERVICELIB_API GdfDB {
public:
    static void OpenCWList(const String& name);
    static void AddCWLRecord(const String& text);
    static void CloseCWList();
    // The first and the next record of the open list; false at the end.
    static bool GetCWLFirstRec(String& text);
    static bool GetCWLNextRec(String& text);

    // Every list of the run, by name, and a new run.
    static const std::map<String, std::vector<String>>& CWLists();
    static void ResetCWLists();
    // A list as an earlier run left it, set before this run reads it.
    static void SetCWList(const String& name, std::vector<String> records);
};
