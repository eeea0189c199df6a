#pragma once
// The builtin name tables: PL/I builtin names are not reserved, so whether a
// name is a builtin function or subroutine (and which) is decided by look-up,
// case-insensitively, both by the parser (names declared BUILTIN) and by name
// resolution (undeclared names used like builtins).
#include "VAZ/Common/Export.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/String.h"

#include <string_view>
#include <vector>

// True when a and b are equal once both are upper-cased.
VAZ_API bool EqualNoCase(const String& a, const String& b);

// The builtin function a name (full or abbreviated spelling, any case)
// stands for; NOT_BUILTIN when none. Variant numbers are never returned.
VAZ_API CpliBuiltinCall::BuiltinDescription BuiltinFunctionId(const String& name);

// The builtin subroutine a name stands for; NOT_BUILTIN_SUBROUTINE when none.
VAZ_API CpliBuiltinSubroutine::BuiltinSubroutineDescription BuiltinSubroutineId(const String& name);

// The name given back for a builtin function number: its first spelling
// (a variant gives its base builtin's), empty above Y4YEAR and for
// NOT_BUILTIN.
VAZ_API String BuiltinFunctionName(int number);
// The name of a builtin subroutine number; empty for NOT_BUILTIN_SUBROUTINE.
VAZ_API String BuiltinSubroutineName(int number);
// The abbreviated spellings of builtin functions (BIN, PTR, ...), for tools
// that list the names.
VAZ_API std::vector<std::u16string_view> BuiltinAbbreviations();

// Makes `declare` a BUILTIN declaration: a simple constructor of the builtin
// type becomes its type constructor, shared by every declaration of the
// current block that is a copy of it (same GetUID), so the copies stay alike.
VAZ_API void MakeBuiltinDeclare(CpliDeclare* declare);
