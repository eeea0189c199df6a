// Assignment: its own copy of the binary operator spellings and the text of
// its operator.
#include "VAZ/Nodes/Nodes.h"
#include "VAZ/Nodes/OperatorNames.h"

const char16_t* const CpliAssignment::Names60[] = VAZ_BINARY_OPERATOR_NAMES60;
const char16_t* const CpliAssignment::Names48[] = VAZ_BINARY_OPERATOR_NAMES48;

// PL/I writes a compound assignment with the operator in front of the equals
// sign ("+=", "||="); a plain one has an empty operator and gives "=". No
// configured OR or NOT character replaces a table entry here.
String CpliAssignment::GetName() const {
    String text = GetOpName().isEmpty() ? OperatorSpelling(Operation, Names60, Names48) : GetOpName().ToString();
    text += u'=';
    return text;
}
