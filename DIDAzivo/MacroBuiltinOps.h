#pragma once
// The computations behind the macro builtins: each takes arguments already
// converted (texts in the text part, numbers in the number part) and returns
// a fresh value. The builtin evaluator checks counts and ranges first.
#include "DIDAzivo/MacroValue.h"
#include "DIDAzivo/Export.h"

#include <functional>

// The local time that COMPILETIME and COMPILEDATE read.
struct MacroClockTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};
using MacroClock = std::function<MacroClockTime()>;
// Replaces the clock (tests); an empty function restores the system clock.
DIDAZIVO_API void SetMacroClock(MacroClock clock);
DIDAZIVO_API MacroClockTime MacroNow();

DIDAZIVO_API MacroValue CompileTimeText();   // "05 MAR 09 14.07.09"
DIDAZIVO_API MacroValue CompileDateText();   // "20090305140709012"
// COUNTER of the run's counter: "00001", ...; ok false (and "00000") when it
// reached the largest 32-bit value, after which it restarts at 1.
DIDAZIVO_API MacroValue NextCounter(int& counter, bool& ok);
DIDAZIVO_API MacroValue IndexOfText(const String& x, const String& y, int start);
DIDAZIVO_API MacroValue LengthOfText(const String& x);
DIDAZIVO_API MacroValue SubstringFrom(const String& x, int i);
DIDAZIVO_API MacroValue SubstringOf(const String& x, int i, int j);
DIDAZIVO_API MacroValue CollateText();
DIDAZIVO_API MacroValue CommentText(const String& x);
DIDAZIVO_API MacroValue QuoteText(const String& x);
DIDAZIVO_API MacroValue MacroIndexText(int invocationNumber);
// The caller has checked the result length.
DIDAZIVO_API MacroValue RepeatText(const String& x, int n);
DIDAZIVO_API MacroValue CopyText(const String& x, int n);
DIDAZIVO_API MacroValue ItemCountOf(const String& list);
DIDAZIVO_API MacroValue ItemOf(const String& list, int n);
// `made`, when given, receives the entries of the set's table made (a page
// of 256 for each high byte the set's characters have): work to count.
DIDAZIVO_API MacroValue TranslateText(const String& x, const String& to, const String& from,
                                      long long* made = nullptr);
DIDAZIVO_API MacroValue VerifyText(const String& x, const String& y, int start, long long* made = nullptr);

// The list items of ITEM and ITEMCOUNT.
DIDAZIVO_API String NextListItem(const String& text, int& position);
DIDAZIVO_API String StripListParens(const String& text);
