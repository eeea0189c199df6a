#pragma once
// The settings one call of a rules entry works with: a snapshot of the
// rules configuration, the project values of the kernel configuration and
// the PL/I output margins, with the run mode and the slice range. Each entry
// makes a new one current (RunCfg); a later change of the configuration does
// not reach a running entry.
#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Export.h"
#include "baselib/FileCoordinate.h"

class CNode;

// Run modes.
enum RunMode : int {
    kModeComputation = 0,
    kModeDomain = 2,
    kModeStructure = 3,
    kModeDeadCode = 4,
    kModeGeneration = 5,
};

class PLIRULES_API RunSettings {
public:
    RunSettings();

    // Puts the saved kernel values and margins back (after a saved tree was
    // restored).
    void RestoreSavedSettings() const;
    // "%"-separated: ignored text, file name, start line, start column, end
    // line, end column, optional file number. False when a number is
    // malformed; what was read stays set.
    static bool ParseRangeKey(const String& key, FileCoordinate& start, FileCoordinate& end);
    void SetSliceProcedure(CNode* procedure) { SliceProcedure = procedure; }

    int Mode = kModeComputation;
    FileCoordinate RangeStart;
    FileCoordinate RangeEnd;
    CNode* SliceProcedure = nullptr;

#define PLIRULES_RUN_MEMBER(type, key, def) type key{};
    PLIRULES_CONFIGURATION_SETTINGS(PLIRULES_RUN_MEMBER)
#undef PLIRULES_RUN_MEMBER
#define PLIRULES_RUN_GETTER(type, key, def) \
    type Get##key() const { return key; }
    PLIRULES_CONFIGURATION_SETTINGS(PLIRULES_RUN_GETTER)
#undef PLIRULES_RUN_GETTER

    String ProjectPath, MessageFileName, ErrorFileName, ERDFileName, ProjectName, SourceEntityName, SourceEntityId;
    bool PassExceptions = false;
    int Leftoutmargin = 0;
    int Rightoutmargin = 0;

    String GetProjectPath() const { return ProjectPath; }
};

// The current run's settings; null until the first entry runs.
extern PLIRULES_API RunSettings* RunCfg;
// Makes a new snapshot current (the previous one is released).
PLIRULES_API RunSettings* StartRunSettings();
