// Placeholders for the builtin typing entries until the builtin rules are
// in; each is removed by the change that brings the real one.
#include "RAROrer/TypesCast/TypesCast.h"

void TypesCastBuiltin(CpliBuiltinCall*) {}
void TypesCastDeclareBase(CpliDeclare*) {}
