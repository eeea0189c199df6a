#pragma once
// Automatic decision resolution: the open decisions of a program (the entry
// a CALL reaches through an entry variable, the file of an I/O statement
// (decided by its FILE expression), a data port, the map of a CICS SEND MAP
// or RECEIVE MAP with its map set, a CICS web service with its operation)
// whose operand constant propagation finds a set of values for are resolved
// into "ResolvesTo" relations of their DECISION entity, marked "Completed";
// those whose statement no path reaches are marked "Dead" (19500). Values
// that are not constants naming a target (an internal entry) leave the
// decision open (19501).
#include "PLIRules/Export.h"

class CNode;

// The program node, unchanged but for its decisions.
extern "C" PLIRULES_API CNode* AutoResolveDecisions(CNode* program);
