// Placeholders for the typing entries until the walk and the builtin rules
// are in; each is removed by the change that brings the real one.
#include "RAROrer/TypesCast/TypesCast.h"

void TypesCastList(NodeRef*) {}
