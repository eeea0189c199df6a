// Infix operators: spelling tables and the operator text regeneration writes.
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Nodes/Nodes.h"
#include "VAZ/Nodes/OperatorNames.h"

const char16_t* const CpliBinaryOp::Names60[] = VAZ_BINARY_OPERATOR_NAMES60;
const char16_t* const CpliBinaryOp::Names48[] = VAZ_BINARY_OPERATOR_NAMES48;

String CpliBinaryOp::GetName() const {
    if (!OpName.isEmpty()) return OpName;
    // The 60-character spellings that hold OR or NOT use the configured
    // characters, which a source may have redefined.
    if (UsesCharset60()) {
        switch (Operation) {
        case Concat: return CfgConcatRepr();
        case NotEqual: return CfgNotRepr() + String(Names60[Equal]);
        case BitOr: return CfgOrRepr();
        default: break;
        }
    }
    return OperatorSpelling(Operation, Names60, Names48);
}
