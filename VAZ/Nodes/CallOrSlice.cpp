// Calls and subscripts: the builtin name tables and the builtin call made by
// name resolution.
#include "VAZ/Nodes/Nodes.h"

// Entry k is the name of enumerator k, except where PL/I spells the builtin
// otherwise (CHARACTER, DIMENSION, NULL, SIZE) and for the second entries of
// builtins with another argument count, which share their builtin's name.
const char16_t* const CpliBuiltinCall::Names[NOT_BUILTIN + 1] = {
    /*   0 */ u"ABS", u"ACOS", u"ADD", u"ADDR", u"ALL",
    /*   5 */ u"ALLOCATION", u"ANY", u"ASIN", u"ATAN", u"ATAND",
    /*  10 */ u"ATANH", u"BINARY", u"BIT", u"BOOL", u"CEIL",
    /*  15 */ u"CHARACTER", u"COMPLETION", u"COMPLEX", u"CONJG", u"COS",
    /*  20 */ u"COSD", u"COSH", u"COUNT", u"CURRENTSTORAGE", u"DATAFIELD",
    /*  25 */ u"DATE", u"DECIMAL", u"DIMENSION", u"DIVIDE", u"EMPTY",
    /*  30 */ u"ERF", u"ERFC", u"EXP", u"FIXED", u"FLOAT",
    /*  35 */ u"FLOOR", u"HBOUND", u"HIGH", u"IMAG", u"INDEX",
    /*  40 */ u"LBOUND", u"LENGTH", u"LINENO", u"LOG", u"LOG2",
    /*  45 */ u"LOG10", u"LOW", u"MAX", u"MIN", u"MOD",
    /*  50 */ u"MULTIPLY", u"NULL", u"OFFSET", u"ONCHAR", u"ONCODE",
    /*  55 */ u"ONCOUNT", u"ONFILE", u"ONKEY", u"ONLOC", u"ONSOURCE",
    /*  60 */ u"PLIRETV", u"POINTER", u"POLY", u"PRECISION", u"PRIORITY",
    /*  65 */ u"PROD", u"REAL", u"REPEAT", u"ROUND", u"SAMEKEY",
    /*  70 */ u"SIGN", u"SIN", u"SIND", u"SINH", u"SQRT",
    /*  75 */ u"STATUS", u"STORAGE", u"STRING", u"SUBSTR", u"SUM",
    /*  80 */ u"TAN", u"TAND", u"TANH", u"TIME", u"TRANSLATE",
    /*  85 */ u"TRUNC", u"UNSPEC", u"VERIFY", u"ADD", u"ATAN",
    /*  90 */ u"ATAND", u"BINARY", u"BINARY", u"BIT", u"CHAR",
    /*  95 */ u"DECIMAL", u"DECIMAL", u"DIVIDE", u"FIXED", u"FIXED",
    /* 100 */ u"FLOAT", u"MULTIPLY", u"PRECISION", u"PRIORITY", u"STATUS",
    /* 105 */ u"SUBSTR", u"TRANSLATE", u"ADDRDATA", u"ALLOCATE", u"AUTOMATIC",
    /* 110 */ u"AVAILABLEAREA", u"BINARYVALUE", u"BITLOCATION", u"BYTE", u"CENTERLEFT",
    /* 115 */ u"CENTRELEFT", u"CENTERRIGHT", u"CENTRERIGHT", u"CHARGRAPHIC", u"COLLATE",
    /* 120 */ u"COMPARE", u"COPY", u"COTAN", u"COTAND", u"CURRENTSIZE",
    /* 125 */ u"DATETIME", u"DAYS", u"DAYSTODATE", u"DAYSTOSECS", u"EDIT",
    /* 130 */ u"ENDFILE", u"ENTRYADDR", u"EPSILON", u"EXPONENT", u"FILEDDINT",
    /* 135 */ u"FILEDDTEST", u"FILEDDWORD", u"FILEID", u"FILEOPEN", u"FILEREAD",
    /* 140 */ u"FILEWRITE", u"GAMMA", u"GRAPHIC", u"HANDLE", u"HEX",
    /* 145 */ u"HEXIMAGE", u"HUGE", u"IAND", u"IEOR", u"INOT",
    /* 150 */ u"IOR", u"ISLL", u"ISRL", u"LEFT", u"LOCATION",
    /* 155 */ u"LOGGAMMA", u"LOWER2", u"MAXEXP", u"MAXLENGTH", u"MINEXP",
    /* 160 */ u"MPSTR", u"OFFSETADD", u"OFFSETDIFF", u"OFFSETSUBTRACT", u"OFFSETVALUE",
    /* 165 */ u"OMITTED", u"ONCONDCOND", u"ONCONDID", u"ONGSOURCE", u"ONSUBCODE",
    /* 170 */ u"ORDINALNAME", u"ORDINALPRED", u"ORDINALSUCC", u"PACKAGENAME", u"PAGENO",
    /* 175 */ u"PLACES", u"PLIASCII", u"PLIEBCDIC", u"POINTERADD", u"POINTERDIFF",
    /* 180 */ u"POINTERSUBTRACT", u"POINTERVALUE", u"PRED", u"PRESENT", u"PROCEDURENAME",
    /* 185 */ u"PUTENV", u"RADIX", u"RAISE2", u"RANDOM", u"RANK",
    /* 190 */ u"REM", u"REPATTERN", u"REVERSE", u"RIGHT", u"SCALE",
    /* 195 */ u"SEARCH", u"SEARCHR", u"SECS", u"SECSTODATE", u"SECSTODAYS",
    /* 200 */ u"SERIALIZE4", u"SIGNED", u"SIZE", u"SOURCEFILE", u"SOURCELINE",
    /* 205 */ u"SQRTF", u"SUBTRACT", u"SUCC", u"SYSNULL", u"SYSTEM",
    /* 210 */ u"TALLY", u"THREADID", u"TINY", u"TRIM", u"TYPE",
    /* 215 */ u"UNSIGNED", u"VALID", u"VALIDDATE", u"VARGLIST", u"VARGSIZE",
    /* 220 */ u"VERIFYR", u"WEEKDAY", u"Y4DATE", u"Y4JULIAN", u"Y4YEAR",
    /* 225 */ u"ACOSF", u"ALLOCSIZE", u"ASINF", u"ATANF", u"CDS",
    /* 230 */ u"CHARVAL", u"CHECKSTG", u"CHECKSTG", u"COSF", u"CS",
    /* 235 */ u"EXPF", u"FILESEEK", u"FILETELL", u"GETENV", u"ISIGNED",
    /* 240 */ u"ISMAIN", u"IUNSIGNED", u"LOGF", u"LOG10F", u"LOWERCASE",
    /* 245 */ u"ONWCHAR", u"ONWSOURCE", u"SINF", u"TANF", u"UNALLOCATED",
    /* 250 */ u"UPPERCASE", u"WCHARVAL", u"WHIGH", u"WIDECHAR", u"WLOW",
    /* 255 */ u"",
};

// The array's length comes from NOT_BUILTIN_SUBROUTINE and not from the names listed, so the two
// have to change together. Too many names do not compile, but too few do: the elements left over
// at the end are then null pointers, which a reader of the table would have to expect. Position
// carries the meaning, with PLIRETC at 0, PLISRTA at 6 and ASMTDLI at 10, so a name put in the
// middle moves each later one up by one.
const char16_t* const CpliBuiltinSubroutine::Names[NOT_BUILTIN_SUBROUTINE + 1] = {
    u"PLIRETC", u"PLIDUMP", u"PLITDLI", u"PLICKPT", u"PLIREST", u"PLICANC",
    u"PLISRTA", u"PLISRTB", u"PLISRTC", u"PLISRTD", u"ASMTDLI", u"",
};

// A builtin made by name has its name written: EntryName is marked present,
// its coordinates left as they are.
CpliBuiltinCall::CpliBuiltinCall(BuiltinDescription description, const String& repr)
    : description(description), Repr(repr) {
    // The spelling in Repr is the one the caller passes in; it is not looked up in Names from the
    // description. The two arguments therefore have to belong together, and a caller may keep a
    // spelling that differs from the table's, such as CHAR where entry 15 reads CHARACTER. Both
    // are stored before this body runs, and the present mark is the only further change made here,
    // so code that needs a position for the name has to set the coordinates itself.
    EntryName.SetPresent(true);
}
