#pragma once
// The computations behind the macro builtins: each takes arguments already
// converted (texts in the text part, numbers in the number part) and returns
// a fresh value. The builtin evaluator checks counts and ranges first.
#include "DIDAzivo/MacroValue.h"
#include "PliParse/Export.h"

#include <functional>

// The local time that COMPILETIME and COMPILEDATE read.
struct MacroClockTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};
using MacroClock = std::function<MacroClockTime()>;
// Replaces the clock (tests); an empty function restores the system clock.
PLIPARSE_API void SetMacroClock(MacroClock clock);
PLIPARSE_API MacroClockTime MacroNow();

PLIPARSE_API MacroValue CompileTimeText();   // "05 MAR 09 14.07.09"
PLIPARSE_API MacroValue CompileDateText();   // "20090305140709012"
// COUNTER of the run's counter: "00001", ...; ok false (and "00000") when it
// reached the largest 32-bit value, after which it restarts at 1.
PLIPARSE_API MacroValue NextCounter(int& counter, bool& ok);
PLIPARSE_API MacroValue IndexOfText(const String& x, const String& y, int start);
PLIPARSE_API MacroValue LengthOfText(const String& x);
PLIPARSE_API MacroValue SubstringFrom(const String& x, int i);
PLIPARSE_API MacroValue SubstringOf(const String& x, int i, int j);
PLIPARSE_API MacroValue CollateText();
PLIPARSE_API MacroValue CommentText(const String& x);
PLIPARSE_API MacroValue QuoteText(const String& x);
PLIPARSE_API MacroValue MacroIndexText(int invocationNumber);
// The caller has checked the result length.
PLIPARSE_API MacroValue RepeatText(const String& x, int n);
PLIPARSE_API MacroValue CopyText(const String& x, int n);
PLIPARSE_API MacroValue ItemCountOf(const String& list);
PLIPARSE_API MacroValue ItemOf(const String& list, int n);
PLIPARSE_API MacroValue TranslateText(const String& x, const String& to, const String& from);
PLIPARSE_API MacroValue VerifyText(const String& x, const String& y, int start);

// The list items of ITEM and ITEMCOUNT.
PLIPARSE_API String NextListItem(const String& text, int& position);
PLIPARSE_API String StripListParens(const String& text);
