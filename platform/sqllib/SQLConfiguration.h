#pragma once
// The embedded-SQL model's settings, registered with the configuration
// registry under "SQL" when the library loads. The SQL model parses EXEC SQL
// for every host language; four of its settings are callbacks through which
// it asks the host language for help. A host language library stores its
// answers there when it loads; the model never calls a callback that is null.
#include "sqllib/Export.h"
#include "baselib/Configuration.h"
#include "baselib/String.h"

class CNode;
class CSequence;

// A host variable of an EXEC SQL statement as the SQL model records it. The
// host language binds it to its own variable node.
struct SQLHostVariable {
    String name;            // as written after the colon
    String indicator;       // the indicator variable; empty when none
    CNode* node = nullptr;  // the host language's variable node; null while unbound
};

// Binds `variable` (kind 5: from the declaration `node`; kind 6: refreshes the
// bound node) and reports its data-type code and declared name; true when it
// ends up bound.
using BindHostVariableCallback = bool (*)(SQLHostVariable* variable, CNode* node, int* typeCode, String* name,
                                          int kind);
// The host statement that an exception rule (WHENEVER) stands for, built from
// the expression reading the SQL return code.
using BuildWheneverStatementCallback = CNode* (*)(CNode* sqlcode, int condition, int action, String target);
// The fields of a host structure variable, or null.
using GetStructureFieldsCallback = CSequence* (*)(CNode* node, int mode);
using AlwaysTrueCallback = bool (*)();

class SQLLIB_API SQLConfiguration : public Configuration {
public:
    // Named "SQL", every callback null.
    SQLConfiguration();
    ~SQLConfiguration() override;

    // Written by the host language in this order.
    BindHostVariableCallback BindHostVariable = nullptr;
    BuildWheneverStatementCallback BuildWheneverStatement = nullptr;
    GetStructureFieldsCallback GetStructureFields = nullptr;
    AlwaysTrueCallback AlwaysTrue = nullptr;
};

// The live settings; made and registered with `cfg` when the library loads,
// before any library that links this one runs its own load.
extern SQLLIB_API SQLConfiguration* SQLCfg;

// Makes SQLCfg and registers it (once; the load routine calls it).
SQLLIB_API void CreateSQLCfg();
