#pragma once
// The settings of the business-rules library: 41 named parameters and a
// free-form table of further name/value pairs ("List.NAME" entries and the
// like). One object per process, registered as "PLIRules"; the host sets it
// with "PLIRules.Key=value" lines before it calls an entry.
#include "PLIRules/Export.h"
#include "baselib/Configuration.h"

#include <map>

// X(type, key, default), in declaration order: the order of SetParameter
// matching and of Serialize.
#define PLIRULES_CONFIGURATION_SETTINGS(X)        \
    X(String, ProcedureName, "")                  \
    X(String, DerivedVia, "")                     \
    X(String, CaptionsShortNames, "")             \
    X(bool, ShortNames, false)                    \
    X(bool, ChangeEntryNames, false)              \
    X(bool, ForceLegacyCopybooks, false)          \
    X(String, Folder, "")                         \
    X(String, Erd, "")                            \
    X(String, TreeFileName, "")                   \
    X(String, Database, "")                       \
    X(String, OutPath, "")                        \
    X(String, Description, "")                    \
    X(String, Results, "")                        \
    X(String, RepositoryPath, "")                 \
    X(String, NameSeparator, "_")                 \
    X(String, SliceType, "Struct")                \
    X(String, SliceName, "Rng")                   \
    X(String, RangeStartPoint, "")                \
    X(String, CMPFileName, "bre")                 \
    X(bool, Parametherized, true)                 \
    X(String, InOutStructure, "INOUT_PARAMETERS") \
    X(String, OutStructure, "OUTPUT_PARAMETERS")  \
    X(String, InStructure, "INPUT_PARAMETERS")    \
    X(bool, LeaveExterns, false)                  \
    X(bool, SliceProject, true)                   \
    X(String, LocalDeadCodeFileName, "")          \
    X(bool, ReplaceUsages, true)                  \
    X(bool, RemoveUnusedAssignments, false)       \
    X(bool, ReplaceProcedureCalls, false)         \
    X(bool, RemoveUnusedProcedures, false)        \
    X(bool, PredictBranches, true)                \
    X(bool, MultiSpec, false)                     \
    X(bool, SaveProcNames, false)                 \
    X(bool, RemoveUnreachableCode, false)         \
    X(bool, ExportControlDep, false)              \
    X(String, CopybookIncludePath, "")            \
    X(bool, PreserveIncludes, true)               \
    X(bool, PreserveMacros, true)                 \
    X(bool, DoDump, false)                        \
    X(bool, RootProgram, false)                   \
    X(String, PSB, "")

class PLIRULES_API PLIRulesConfiguration : public Configuration {
public:
    PLIRulesConfiguration();
    explicit PLIRulesConfiguration(ObjectStore& store);
    PLIRulesConfiguration(const PLIRulesConfiguration&) = default;
    PLIRulesConfiguration& operator=(const PLIRulesConfiguration&) = default;
    ~PLIRulesConfiguration() override;

    static int SerialTag;  // persistent name "PLIRulesConfiguration"
    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;
    // "name=value": a known key takes the value (a switch only YES/TRUE or
    // NO/FALSE, in any case; else false and unchanged); any other name goes
    // into the free-form table.
    bool SetParameter(const String& line) override;
    void Init() override;
    // Every parameter to its default, the free-form table emptied.
    void Reset() override;

    // The free-form table.
    void Set(String name, String value) { extra_[std::move(name)] = std::move(value); }
    String Get(const String& name) const;
    const std::map<String, String>& Extra() const { return extra_; }

    static PLIRulesConfiguration* GetConfigObject();

#define PLIRULES_ACCESSORS(type, key, def) \
    type Get##key() const { return key; }  \
    void Set##key(const type& value) { key = value; }
    PLIRULES_CONFIGURATION_SETTINGS(PLIRULES_ACCESSORS)
#undef PLIRULES_ACCESSORS

#define PLIRULES_MEMBER(type, key, def) type key{};
    PLIRULES_CONFIGURATION_SETTINGS(PLIRULES_MEMBER)
#undef PLIRULES_MEMBER

private:
    std::map<String, String> extra_;
};

extern PLIRULES_API PLIRulesConfiguration* PLIRulesCfg;
PLIRULES_API Persistent* CreatePLIRulesConfiguration(ObjectStore& store);

// The plain exports GetConfiguration (the address of PLIRulesCfg) and
// GetDllVersion are declared where they are defined: the model library
// exports plain functions of the same names.
