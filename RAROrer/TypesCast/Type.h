#pragma once
// The type vocabulary of the typing pass and the builtin typing rules: class
// and attribute tests over the type nodes, conversion classes, strict and
// loose comparison, convertibility, the implicit conversion of an operand
// and a few fixed types. Registration and the declaration accessors are in
// RAROrer/Process.h.
#include "RAROrer/Export.h"
#include "RAROrer/Process.h"
#include "VAZ/Nodes/Nodes.h"

// ---- Class tests (a subclass passes)
RARORER_API bool IsStringType(CType* type);
RARORER_API bool IsArithmeticType(CType* type);
RARORER_API bool IsArrayType(CType* type);
RARORER_API bool IsEntryType(CType* type);
RARORER_API bool IsEventType(CType* type);
RARORER_API bool IsFileType(CType* type);
RARORER_API bool IsOffsetType(CType* type);
RARORER_API bool IsAreaType(CType* type);
RARORER_API bool IsTaskType(CType* type);
// Null counts as an error type.
RARORER_API bool IsErrorType(CType* type);
RARORER_API bool IsNumericPicture(CType* type);
RARORER_API bool IsCharPicture(CType* type);
// POINTER, OFFSET, or a structure of locators only.
RARORER_API bool IsLocatorType(CType* type);
RARORER_API bool IsComputationalType(CType* type);

// ---- Attribute tests (false for a type of another class)
RARORER_API bool IsCharType(CType* type);
RARORER_API bool IsBitType(CType* type);
RARORER_API bool IsGraphicType(CType* type);
RARORER_API bool IsDecimalType(CType* type);
RARORER_API bool IsBinaryType(CType* type);
RARORER_API bool IsRealType(CType* type);

// ---- Classification
// Whether the type holds BIT strings and whether it holds CHARACTER strings
// (arrays by their elements, structures by all their members).
RARORER_API void GetTypeClass(CType* type, bool& bit, bool& character);
// 0 FIXED DEC, 1 FIXED BIN, 2 FLOAT DEC, 3 FLOAT BIN, 4 fixed numeric picture,
// 5 float numeric picture, 6 CHARACTER (or character picture), 7 BIT; -1
// for anything else (after the precondition report).
RARORER_API int GetConversionClass(CType* type);

// ---- Accessors
RARORER_API CType* GetElementType(CType* type);
RARORER_API CpliArithmetic* PictureArithmetic(CpliPicture* picture);
RARORER_API CpliString* PictureString(CpliPicture* picture);
// -1 for a type that is neither arithmetic nor a numeric picture.
RARORER_API int GetScale(CType* type);
RARORER_API int GetPrecision(CType* type);
RARORER_API bool GetIntTag(CType* type, int& length);
RARORER_API void SetIntTag(CType* type, int length);
RARORER_API CpliString* CharOrBitType(int length, bool character);

// ---- Comparison and conversion
// True when the types differ for an operation; `loose` compares arithmetic
// types by any one of base, scale and mode, strings by kind.
RARORER_API bool CompareTypeClasses(CType* a, CType* b, bool loose);
RARORER_API bool IsConvertible(CType* a, CType* b);
RARORER_API bool SameConstructorDims(CpliArrayConstructor* a, CpliArrayConstructor* b, bool& unknownBound);
RARORER_API bool SameArrayDims(CpliArray* a, CpliArray* b, bool& unknownBound);
// The expression itself when its type matches `target`, else a new cast of
// it to `target` (typed, visit mark of the typing pass). The caller puts the
// result in the expression's place.
RARORER_API CpliExpr* ConvertExpr(CpliExpr* expression, CType* target);

// ---- Fixed types, made on first use
RARORER_API CpliArithmetic* FixedBin15Type();
RARORER_API CpliArithmetic* FixedBin31Type();
RARORER_API CpliString* Bit1Type();
