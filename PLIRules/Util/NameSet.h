#pragma once
// A set of program, entry or source names: exact, character-for-character
// matching, iterated in name order so that every walk over it is repeatable.
#include "baselib/String.h"

#include <set>

using NameSet = std::set<String>;
