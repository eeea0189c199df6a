#pragma once
// Small helpers shared by the analysis passes, repository export,
// regeneration and the preprocessor.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/List.h"
#include "baselib/String.h"

class CSequence;
class NodeRefPList;

// Numbers. Max/Min give the second argument on a tie and when the two are
// unordered (Max) / the first when unordered (Min), as the typing rules expect.
VAZ_API double Max(double a, double b);
VAZ_API double Min(double a, double b);
// Truncated toward zero; values beyond int are clamped and NaN gives 0.
VAZ_API int iMax(double a, double b);
VAZ_API int iMin(double a, double b);
// 1, -1 or 0 (negative zero is 0); -1 for NaN.
VAZ_API int sign(double x);

// Members whose node is still set; 0 for a null sequence. A null list is a
// failed check ("VAZ\Common\Common" line 215) and counts 0.
VAZ_API unsigned LiveCount(const CSequence* sequence);
VAZ_API unsigned LiveCount(const NodeRefPList* list);

// Every run of n >= 2 equal characters written as "(n)c": ZZZ9V99 -> (3)Z9V(2)9.
VAZ_API String NormalizePicture(const String& picture);
// The text between the first and the last character of a string literal, with
// each doubled apostrophe (either width) made one half-width apostrophe.
VAZ_API String normalize(const String& literal);
// String::toInt with base 16 (0 when the text is not a hexadecimal number).
VAZ_API int hex(const String& s);
VAZ_API bool to_hexstr(const String& s);
VAZ_API String from_int(int n);
// The non-empty pieces between separators, in order.
VAZ_API VAZ::list<String> splitby(const String& s, char16_t sep);
VAZ_API String copy(const String& s);
