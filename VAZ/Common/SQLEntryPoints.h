#pragma once
// The PL/I callbacks of the embedded-SQL model: binding a host variable to its
// declaration, building the statement an exception rule (WHENEVER) stands
// for, listing a host structure's fields. Installed into the "SQL"
// configuration by the library's load.
#include "VAZ/Common/Export.h"
#include "baselib/Node.h"
#include "baselib/String.h"
#include "sqllib/SQLConfiguration.h"

// Stores the four callbacks into the "SQL" configuration (nothing when none is
// registered); returns `node` unchanged.
VAZ_API CNode* InitializeSQLEntryPoints(CNode* node);
// The "SQL" configuration of `cfg`, or null.
VAZ_API SQLConfiguration* GetSQLConfiguration();

// Kind 5: binds a new variable for the declaration `node`; kind 6: refreshes
// code and name from the bound variable; other kinds change nothing. True
// when the record ends up bound.
VAZ_API bool BindSQLHostVariable(SQLHostVariable* variable, CNode* node, int* typeCode, String* name, int kind);
// IF <condition on the SQLCODE expression> THEN <action>: condition 0 is
// "< 0", 1 "> 0 & ^= 100", 2 "= 100" (other conditions give null); action 0
// CALL, 1 GO TO, 2 ITERATE, 3 STOP (other actions leave THEN empty).
VAZ_API CNode* BuildSQLWheneverStatement(CNode* sqlcode, int condition, int action, String target);
// The fields of a structure variable; mode 1: null for a substructure; mode 2:
// also reports message 5936 on the node.
VAZ_API CSequence* GetSQLStructureFields(CNode* node, int mode);
VAZ_API bool SQLAlwaysTrue();

// The node marks the SQL bridge sets: 6 on generated nodes (the whole subtree
// with SetSubtreeAttribute6), 3 on the generated IF; 5 is cleared on the
// SQLCODE expression. Null does nothing.
VAZ_API void SetSubtreeAttribute6(CNode* node);
VAZ_API void SetNodeAttribute6(CNode* node);
VAZ_API void SetNodeAttribute3(CNode* node);
VAZ_API void ResetNodeAttribute5(CNode* node);
