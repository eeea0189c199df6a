// Data relations between expressions, expanded into location pairs.
#include "PLIRules/GDF/Relations.h"

void RelateExpressions(CNode*, CNode*, bool, int) {}
void WriteRelation(int, CNode*, CNode*, CNode*, CNode*) {}
bool WriteRelationRecord(int, CNode*, CNode*, CNode*, CNode*, long, long) { return true; }
void RelateDeclaration(CpliDeclare*) {}
void RelateDoHeader(CpliDoHeader*) {}
void RelateAssignment(CpliAssignment*) {}
CpliArray* IsArrayDeclaration(const CpliDeclare*) { return nullptr; }
CNode* StripFieldsAndSlices(CNode* expression) { return expression; }
