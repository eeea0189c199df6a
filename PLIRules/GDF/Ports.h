#pragma once
// External relations and ports: where a program's data meets a file, the
// console, another program or the program's own entry. The relations walk
// (Walk.cpp) calls these while it visits the program; GDF runs
// GenPliExternalRelationships last, over the cross-reference tables.
// Every record goes to flow table 5 and is written only while the write
// switch of the current flow maps is on.
#include "PLIRules/Export.h"
#include "PLIRules/GDF/FlowMaps.h"
#include "baselib/String.h"

class CNode;
class CSequence;
class CpliCall;
class CpliDeclare;
class CpliDisplay;
class CpliPutGet;
class CpliRead;
class CpliRewrite;
class CpliWrite;
namespace crossweb {
class CTBase;
}

// The texts that describe a port: direction ("IN", "OUT", "INOUT"), entity
// ("PROGRAMENTRY", "DATAPORT" or empty), port kind ("FILE", "CONSOLE",
// "CALL", "USING"), its name, and whether the name is computed at run time.
struct PortText {
    String direction, entity, kind, name;
    bool dynamic = false;
};

// One record per location pair, at the argument position of the flow maps.
PLIRULES_API void WritePortRecords(const PortText& port, CNode* portNode, CNode* dataNode, CpliDeclare* declaration,
                                   const LocationList& locations);
// The port entities the cross-reference export left in `tables`.
PLIRULES_API void GenPliExternalRelationships(crossweb::CTBase& tables);

// The data items of `expression` at a port of `statement`.
PLIRULES_API void GenExprPorts(const PortText& port, CNode* expression, CNode* statement);
// The data items of `data` at the port named by `portExpression`.
PLIRULES_API void GenDataPorts(const PortText& port, CNode* portExpression, CNode* data, CNode* statement);
// The CICS interface block as parameter 0 of `entry` at `statement`.
PLIRULES_API void GenInterfaceBlockPort(CpliDeclare* entry, CNode* statement);
PLIRULES_API void GenDisplayPorts(CpliDisplay* statement);
PLIRULES_API void GenPutGetPorts(CpliPutGet* statement);
PLIRULES_API void GenReadPorts(CpliRead* statement);
PLIRULES_API void GenWritePorts(CpliWrite* statement);
PLIRULES_API void GenRewritePorts(CpliRewrite* statement);

// A call's arguments: ports of another program, relations to an internal
// procedure's parameters, and the receivers of its RETURN value.
PLIRULES_API void GenCallPorts(CpliCall* call);
// Pseudo arguments for the data a pointer argument addresses (a new
// sequence the caller owns).
PLIRULES_API CSequence* MakePointerTargetArgs(const PortText& port, CNode* pointer, CpliDeclare* entry,
                                              CNode* statement);
