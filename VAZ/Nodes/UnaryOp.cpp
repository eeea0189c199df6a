// Prefix operators: spelling tables and the operator text regeneration writes.
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Nodes/Nodes.h"
#include "VAZ/Nodes/OperatorNames.h"

const char16_t* const CpliUnaryOp::Names60[] = {u"+", u"-", u"^", u""};
const char16_t* const CpliUnaryOp::Names48[] = {u"+", u"-", u"NOT", u""};

String CpliUnaryOp::GetName() const {
    if (!OpName.isEmpty()) return OpName;
    if (Operation == Not && UsesCharset60()) return CfgNotRepr();
    return OperatorSpelling(Operation, Names60, Names48);
}
