// The ports' entries, empty until they are built: the relations walk and
// GDF call them, and they write nothing yet.
#include "PLIRules/GDF/Ports.h"

void WritePortRecords(const PortText&, CNode*, CNode*, CpliDeclare*, const LocationList&) {}
void GenPliExternalRelationships(crossweb::CTBase&) {}
void GenExprPorts(const PortText&, CNode*, CNode*) {}
void GenDataPorts(const PortText&, CNode*, CNode*, CNode*) {}
void GenInterfaceBlockPort(CpliDeclare*, CNode*) {}
void GenDisplayPorts(CpliDisplay*) {}
void GenPutGetPorts(CpliPutGet*) {}
void GenReadPorts(CpliRead*) {}
void GenWritePorts(CpliWrite*) {}
void GenRewritePorts(CpliRewrite*) {}
void GenCallPorts(CpliCall*) {}
CSequence* MakePointerTargetArgs(const PortText&, CNode*, CpliDeclare*, CNode*) { return nullptr; }
