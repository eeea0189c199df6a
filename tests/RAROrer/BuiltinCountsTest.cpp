// Every builtin rule with its accepted counts, count message and result:
// a call with an accepted count, one with a count too many (and too few
// where there is a lower bound), and one whose last argument already has an
// error type, which is handed on before the count is looked at.
#include "BuiltinsTestSupport.h"

namespace {

// Types calls of PL/I builtins and compares the resulting type and the reported messages with
// table rows. Each table feeds one parameterised test, which derives argument counts from the
// row's bounds, has CallOf write the call as text and gives it to a new BuiltinCalls object. That
// object then supplies both the result text and the messages. A row is therefore the whole
// specification of a builtin here, and adding one needs no new test code. A maximum equal to kAny
// means no upper bound, so no call with too many arguments is made.
constexpr int kAny = 255;

// Rows are filled by position, so the order of the fields matters to every table. named comes last
// with a default, which lets rows leave it out.
struct CountRow {
    const char* name;
    int min;
    int max;
    // Given per row because it does not follow from the bounds: MOD and OFFSET both take exactly
    // two arguments, but expect 5022 and 5023.
    int message;
    // In a row with a maximum of 0 this type appears only in the rejected call with one argument.
    const char* argument;  // the type of every argument of the calls
    // Compared as text with the whole result, so lengths, precision, scale and VARYING count too.
    const char* result;    // of the accepted call
    // False for MAX and MIN, whose message is expected as "5053@call" without the builtin's name
    // in parentheses.
    bool named = true;

    friend std::ostream& operator<<(std::ostream& out, const CountRow& r) { return out << r.name; }
};

// Builds the call text; for BOOL with three arguments and lastInError it is "BOOL(BIT(4); BIT(4);
// ERROR)", and with a count of 0 just "BOOL()". Arguments are separated by semicolons because a
// type such as FIXED DEC(7,2) contains a comma itself.
std::string CallOf(const CountRow& row, int count, bool lastInError = false) {
    std::string text = std::string(row.name) + "(";
    for (int i = 1; i <= count; ++i) {
        if (i > 1) text += "; ";
        // Only the last argument is replaced, so those before it keep the row's type. With a count
        // of 0 the loop does not run and lastInError has no effect.
        text += lastInError && i == count ? "ERROR" : row.argument;
    }
    return text + ")";
}

// Holds no state: each call gets its own BuiltinCalls inside the test body.
class BuiltinCounts : public ::testing::TestWithParam<CountRow> {};

// Makes up to four calls per row: one accepted, one or two rejected where the bounds allow, and
// one with an argument in error. All checks are EXPECT, so a mismatch in one call does not stop
// the others.
TEST_P(BuiltinCounts, AcceptedRejectedAndHandedOn) {
    const CountRow& row = GetParam();
    // The message names the builtin as the call writes it (NULL, CENTRELEFT).
    const std::string message =
        std::to_string(row.message) + "@call" + (row.named ? "(" + std::string(row.name) + ")" : "");
    // Picks the smallest accepted count, but at least one argument where the builtin takes any, so
    // that the result can depend on an argument. BOOL (3 to 3) gives 3, ATAN (1 to 2) gives 1, MAX
    // (0 to 64) gives 1 and DATE (0 to 0) gives 0. The result column must describe the call with
    // this count, not one with optional arguments added.
    const int accepted = row.max == 0 ? 0 : std::max(row.min, 1);
    {
        // A new object per call keeps messages apart; with a shared one, those of an earlier call
        // could show up in a later comparison.
        BuiltinCalls calls;
        CpliBuiltinCall* call = calls.Type(CallOf(row, accepted));
        EXPECT_EQ(calls.Result(call), row.result) << "accepted";
        EXPECT_EQ(calls.Messages(), "") << "accepted";
    }
    // ABS (1 to 1) is tried with 2 and 0 arguments, SUBSTR (2 to 3) with 4 and 1, STATUS (0 to 1)
    // with 2 only. IAND, with a minimum of 0 and no upper bound, leaves the list empty, so its
    // message number of 0 is never compared.
    std::vector<int> rejected;
    if (row.max != kAny) rejected.push_back(row.max + 1);
    // The guard keeps a minimum of 0 from producing a count of -1.
    if (row.min > 0) rejected.push_back(row.min - 1);
    for (int count : rejected) {
        BuiltinCalls calls;
        CpliBuiltinCall* call = calls.Type(CallOf(row, count));
        EXPECT_EQ(calls.Result(call), "ERROR(1)@call") << count << " arguments";
        EXPECT_EQ(calls.Messages(), message) << count << " arguments";
    }
    {
        // At least one argument is needed to carry the error, even for a builtin that accepts
        // none. DATE is thus called with one argument, a count that is otherwise rejected, and
        // still must report nothing: this shows that the error is handed on before the count is
        // checked.
        const int count = std::max(row.min, 1);
        BuiltinCalls calls;
        CpliBuiltinCall* call = calls.Type(CallOf(row, count, true));
        // The number after "@" is the position of the argument in error, which is the last one:
        // "ERROR(2)@3" for BOOL. A rejected count gives "@call" instead, so the two kinds of error
        // cannot be confused.
        EXPECT_EQ(calls.Result(call), "ERROR(2)@" + std::to_string(count)) << "argument in error";
        EXPECT_EQ(calls.Messages(), "") << "argument in error";
    }
}

// Shared by rows that need no particular argument type. Where the result depends on the argument,
// rows spell the type out so that both can be read side by side.
const char kFixed[] = "FIXED BIN(15)";

// Many results here are computed from the argument. CEIL of FIXED DEC(5,2) has 5 - 2 + 1 = 4
// digits and no scale, ABS of a complex value gets one digit more, 7 to 8, and BIT of CHAR(2) has
// 2 * 8 = 16 bits. ALL takes an array, but its result has no dimension.
const CountRow kAbsToEmpty[] = {
    {"ABS", 1, 1, 5023, "COMPLEX FIXED DEC(7,2)", "FIXED DEC(8,2)"},
    {"ACOS", 1, 1, 5023, "FIXED BIN(15)", "FLOAT BIN(15)"},
    {"ADDR", 1, 1, 5023, kFixed, "POINTER"},
    {"ALL", 1, 1, 5023, "(4) CHAR(8)", "BIT(8)"},
    {"ALLOCATION", 1, 1, 5023, kFixed, "FIXED BIN(15)"},
    {"ANY", 1, 1, 5023, kFixed, "BIT(*)"},
    {"ASIN", 1, 1, 5023, "FLOAT DEC(6)", "FLOAT DEC(6)"},
    {"ATAN", 1, 2, 5026, "COMPLEX FLOAT BIN(21)", "COMPLEX FLOAT BIN(21)"},
    {"ATAND", 1, 2, 5026, "FIXED DEC(5,2)", "FLOAT DEC(5)"},
    {"ATANH", 1, 1, 5023, "COMPLEX FIXED DEC(5,2)", "COMPLEX FLOAT DEC(5)"},
    {"BINARY", 1, 3, 5031, "FIXED DEC(7,2)", "FIXED BIN(5)"},
    {"BIT", 1, 2, 5026, "CHAR(2)", "BIT(16)"},
    {"BOOL", 3, 3, 5061, "BIT(4)", "BIT(*)"},
    {"CEIL", 1, 1, 5023, "FIXED DEC(5,2)", "FIXED DEC(4)"},
    {"CHARACTER", 1, 2, 5026, kFixed, "CHAR(*)"},
    {"COMPLETION", 1, 1, 5023, "EVENT", "BIT(1)"},
    {"COMPLEX", 2, 2, 5022, "FIXED DEC(5,2)", "FIXED DEC(5,2)"},
    {"CONJG", 1, 1, 5023, "FLOAT BIN(21)", "COMPLEX FLOAT BIN(21)"},
    {"COS", 1, 1, 5023, "COMPLEX FLOAT BIN(21)", "COMPLEX FLOAT BIN(21)"},
    {"COSD", 1, 1, 5023, "FIXED BIN(31)", "FLOAT BIN(31)"},
    {"COSH", 1, 1, 5023, "FIXED DEC(5)", "FLOAT DEC(5)"},
    {"COUNT", 1, 1, 5023, "FILE", "FIXED BIN(15)"},
    {"CURRENTSTORAGE", 1, 1, 5023, kFixed, "FIXED BIN(31)"},
    {"DATAFIELD", 0, 0, 5030, kFixed, "CHAR(*)"},
    {"DATE", 0, 0, 5030, kFixed, "CHAR(6)"},
    {"DECIMAL", 1, 3, 5031, "FIXED BIN(31)", "FIXED DEC(15)"},
    {"DIMENSION", 1, 2, 5026, "(10) FIXED BIN(15)", "FIXED BIN(31)"},
    {"EMPTY", 0, 0, 5030, kFixed, "AREA"},
};

// HIGH and LOW take their result length from the number in the argument: "#3" gives CHAR(3), "#2"
// gives CHAR(2). FLOOR of FIXED DEC(7,2) has 7 - 2 + 1 = 6 digits. MAX and MIN are rejected at 65
// arguments and, with a minimum of 0, have no call with too few.
const CountRow kErfToPliretv[] = {
    {"ERF", 1, 1, 5023, "FIXED DEC(7,2)", "FLOAT DEC(7)"},
    {"ERFC", 1, 1, 5023, "FIXED BIN(15)", "FLOAT BIN(15)"},
    {"EXP", 1, 1, 5023, "COMPLEX FIXED BIN(15)", "COMPLEX FLOAT BIN(15)"},
    {"FIXED", 1, 3, 5031, "FLOAT DEC(6)", "FIXED DEC(5)"},
    {"FLOAT", 1, 2, 5026, "FIXED DEC(5)", "FLOAT DEC(6)"},
    {"FLOOR", 1, 1, 5023, "FIXED DEC(7,2)", "FIXED DEC(6)"},
    {"HBOUND", 1, 2, 5026, "(10) FIXED BIN(15)", "FIXED BIN(15)"},
    {"HIGH", 1, 1, 5023, "#3", "CHAR(3)"},
    {"IMAG", 1, 1, 5023, "COMPLEX FIXED DEC(5,1)", "FIXED DEC(5,1)"},
    {"INDEX", 2, 3, 5034, kFixed, "FIXED BIN(15)"},
    {"LBOUND", 1, 2, 5026, "(10) FIXED BIN(15)", "FIXED BIN(15)"},
    {"LENGTH", 1, 1, 5023, "CHAR(4)", "FIXED BIN(15)"},
    {"LINENO", 1, 1, 5023, "FILE", "FIXED BIN(15)"},
    {"LOG", 1, 1, 5023, "COMPLEX FIXED BIN(15)", "COMPLEX FLOAT BIN(15)"},
    {"LOG2", 1, 1, 5023, "FLOAT BIN(53)", "FLOAT BIN(53)"},
    {"LOG10", 1, 1, 5023, "FIXED DEC(7,2)", "FLOAT DEC(7)"},
    {"LOW", 1, 1, 5023, "#2", "CHAR(2)"},
    {"MAX", 0, 64, 5053, "FIXED DEC(5,2)", "FIXED DEC(3,2)", false},
    {"MIN", 0, 64, 5053, "FLOAT BIN(21)", "FLOAT BIN(21)", false},
    {"MOD", 2, 2, 5022, "FIXED BIN(15)", "FIXED BIN(15)"},
    {"NULL", 0, 0, 5030, kFixed, "POINTER"},
    {"OFFSET", 2, 2, 5023, "FIXED DEC(5)", "OFFSET"},
    {"ONCHAR", 0, 0, 5030, kFixed, "CHAR(1)"},
    {"ONCODE", 0, 0, 5030, kFixed, "FIXED BIN(15)"},
    {"ONCOUNT", 0, 0, 5030, kFixed, "FIXED BIN(15)"},
    {"ONFILE", 0, 0, 5030, kFixed, "CHAR(*)"},
    {"ONKEY", 0, 0, 5030, kFixed, "CHAR(*)"},
    {"ONLOC", 0, 0, 5030, kFixed, "CHAR(*)"},
    {"ONSOURCE", 0, 0, 5030, kFixed, "CHAR(*)"},
    {"PLIRETV", 0, 0, 5030, kFixed, "FIXED BIN(15)"},
};

// ROUND and SUM are given arrays and return a type without the dimension. SUBSTR of CHAR(10) keeps
// the length but becomes VARYING, since the call has a start and no constant length to go by.
// STATUS may be called without arguments, yet its accepted call passes one EVENT.
const CountRow kPointerToVerify[] = {
    {"POLY", 2, 2, 5022, "CHAR(2)", "FLOAT BIN(0)"},
    {"PRIORITY", 1, 1, 5023, "TASK", "FIXED BIN(15)"},
    {"PROD", 1, 1, 5023, "CHAR(2)", "FIXED BIN(0)"},
    {"REAL", 1, 1, 5023, "COMPLEX FLOAT BIN(21)", "FLOAT BIN(21)"},
    {"REPEAT", 2, 2, 5022, "BIT(4)", "BIT(*)"},
    {"ROUND", 2, 2, 5022, "(3) FIXED DEC(5,2)", "FIXED DEC(5,2)"},
    {"SAMEKEY", 1, 1, 5023, "FILE", "BIT(1)"},
    {"SIGN", 1, 1, 5023, "FLOAT DEC(6)", "FIXED BIN(15)"},
    {"SIN", 1, 1, 5023, "FIXED DEC(5,2)", "FLOAT DEC(5)"},
    {"SIND", 1, 1, 5023, "FIXED BIN(15)", "FLOAT BIN(15)"},
    {"SINH", 1, 1, 5023, "COMPLEX FLOAT DEC(6)", "COMPLEX FLOAT DEC(6)"},
    {"SQRT", 1, 1, 5023, "FIXED BIN(31)", "FLOAT BIN(31)"},
    {"STATUS", 0, 1, 5069, "EVENT", "FIXED BIN(15)"},
    {"STORAGE", 1, 1, 5023, "CHAR(2)", "FIXED BIN(31)"},
    {"STRING", 1, 1, 5023, "(2) CHAR(5)", "CHAR(*)"},
    {"SUBSTR", 2, 3, 5034, "CHAR(10)", "CHAR(10) VARYING"},
    {"SUM", 1, 1, 5023, "(3) CHAR(3)", "CHAR(3)"},
    {"TAN", 1, 1, 5023, "FLOAT BIN(53)", "FLOAT BIN(53)"},
    {"TAND", 1, 1, 5023, "FIXED DEC(3)", "FLOAT DEC(3)"},
    {"TANH", 1, 1, 5023, "FIXED DEC(3)", "FLOAT DEC(3)"},
    {"TIME", 0, 0, 5030, kFixed, "CHAR(9)"},
    {"TRANSLATE", 2, 3, 5034, "CHAR(8)", "CHAR(8)"},
    {"TRUNC", 1, 1, 5023, "FIXED DEC(7,2)", "FIXED DEC(6)"},
    {"UNSPEC", 1, 1, 5023, "POINTER", "BIT(*)"},
    {"VERIFY", 2, 3, 5034, "CHAR(*)", "FIXED BIN(15)"},
};

// Every row passes the same argument type, so a result here shows nothing about how it varies with
// the argument. A result of "ERROR", as for COTAN, belongs to an accepted call: it comes without a
// message and differs from the "ERROR(1)@call" of a rejected count. The CENTER and CENTRE
// spellings have separate rows because the message repeats the spelling used.
const CountRow kAddrdataToOffsetvalue[] = {
    {"ADDRDATA", 1, 1, 5023, kFixed, "POINTER"},
    {"ALLOCATE", 1, 1, 5023, kFixed, "POINTER"},
    {"AUTOMATIC", 1, 1, 5023, kFixed, "POINTER"},
    {"AVAILABLEAREA", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"BINARYVALUE", 1, 1, 5023, kFixed, "POINTER"},
    {"BITLOCATION", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"BYTE", 1, 1, 5023, kFixed, "CHAR(1)"},
    {"CENTERLEFT", 2, 3, 5034, kFixed, "CHAR(*)"},
    {"CENTRELEFT", 2, 3, 5034, kFixed, "CHAR(*)"},
    {"CENTERRIGHT", 2, 3, 5034, kFixed, "CHAR(*)"},
    {"CENTRERIGHT", 2, 3, 5034, kFixed, "CHAR(*)"},
    {"CHARGRAPHIC", 1, 2, 5026, kFixed, "CHAR(*)"},
    {"COLLATE", 0, 0, 5030, kFixed, "CHAR(256)"},
    {"COMPARE", 3, 3, 5061, kFixed, "FIXED BIN(0)"},
    {"COPY", 2, 2, 5022, kFixed, "CHAR(*)"},
    {"COTAN", 1, 1, 5023, kFixed, "ERROR"},
    {"COTAND", 1, 1, 5023, kFixed, "ERROR"},
    {"CURRENTSIZE", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"DATETIME", 0, 1, 5069, kFixed, "CHAR(*)"},
    {"DAYS", 0, 3, 5076, kFixed, "FIXED BIN(0)"},
    {"DAYSTODATE", 0, 3, 5076, kFixed, "CHAR(*)"},
    {"DAYSTOSECS", 1, 1, 5023, kFixed, "FLOAT BIN(53)"},
    {"EDIT", 2, 2, 5022, kFixed, "CHAR(*)"},
    {"ENDFILE", 1, 1, 5023, kFixed, "BIT(1)"},
    {"ENTRYADDR", 1, 1, 5023, kFixed, "POINTER"},
    {"EPSILON", 1, 1, 5023, kFixed, "ERROR"},
    {"EXPONENT", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"FILEDDINT", 2, 2, 5022, kFixed, "FIXED BIN(31)"},
    {"FILEDDTEST", 2, 2, 5022, kFixed, "FIXED BIN(31)"},
    {"FILEDDWORD", 2, 2, 5022, kFixed, "CHAR(*)"},
    {"FILEID", 1, 1, 5023, kFixed, "FIXED BIN(31)"},
    {"FILEOPEN", 1, 1, 5023, kFixed, "BIT(1)"},
    {"FILEREAD", 3, 3, 5061, kFixed, "FIXED BIN(0)"},
    {"FILEWRITE", 3, 3, 5061, kFixed, "FIXED BIN(0)"},
    {"GAMMA", 1, 1, 5023, kFixed, "ERROR"},
    {"GRAPHIC", 1, 1, 5023, kFixed, "ERROR"},
    {"HANDLE", 1, 1, 5023, kFixed, "ERROR"},
    {"HEX", 1, 2, 5026, kFixed, "CHAR(*)"},
    {"HEXIMAGE", 2, 3, 5034, kFixed, "CHAR(*)"},
    {"HUGE", 1, 1, 5023, kFixed, "ERROR"},
    {"IAND", 0, kAny, 0, kFixed, "FIXED BIN(0)"},
    {"IEOR", 0, kAny, 0, kFixed, "FIXED BIN(0)"},
    {"INOT", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"IOR", 0, kAny, 0, kFixed, "FIXED BIN(0)"},
    {"ISLL", 2, 2, 5022, kFixed, "FIXED BIN(0)"},
    {"ISRL", 2, 2, 5022, kFixed, "FIXED BIN(0)"},
    {"LEFT", 2, 3, 5034, kFixed, "CHAR(*)"},
    {"LOCATION", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"LOGGAMMA", 1, 1, 5023, kFixed, "ERROR"},
    {"LOWER2", 2, 2, 5022, kFixed, "FIXED BIN(0)"},
    {"MAXEXP", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"MAXLENGTH", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"MINEXP", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"MPSTR", 2, 3, 5034, kFixed, "CHAR(*)"},
    {"OFFSETADD", 2, 2, 5022, kFixed, "FIXED BIN(0)"},
    {"OFFSETDIFF", 2, 2, 5022, kFixed, "FIXED BIN(0)"},
    {"OFFSETSUBTRACT", 2, 2, 5022, kFixed, "FIXED BIN(0)"},
    {"OFFSETVALUE", 1, 1, 5023, kFixed, "OFFSET"},
};

// PLIASCII and PLIEBCDIC take three arguments each but expect different messages, 5061 and 5023.
// REPATTERN (3 to 4) is accepted with 3 arguments and rejected with 5 and 2. REM is the one row
// with its own argument type, which its result repeats.
const CountRow kOmittedToScale[] = {
    {"OMITTED", 1, 1, 5023, kFixed, "BIT(1)"},
    {"ONCONDCOND", 0, 0, 5030, kFixed, "CHAR(*)"},
    {"ONCONDID", 0, 0, 5030, kFixed, "FIXED BIN(0)"},
    {"ONGSOURCE", 0, 0, 5030, kFixed, "GRAPHIC(*)"},
    {"ONSUBCODE", 0, 0, 5030, kFixed, "FIXED BIN(0)"},
    {"ORDINALNAME", 1, 1, 5023, kFixed, "CHAR(*)"},
    {"ORDINALPRED", 1, 1, 5023, kFixed, "ERROR"},
    {"ORDINALSUCC", 1, 1, 5023, kFixed, "ERROR"},
    {"PACKAGENAME", 0, 0, 5030, kFixed, "CHAR(*)"},
    {"PAGENO", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"PLACES", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"PLIASCII", 3, 3, 5061, kFixed, "ERROR"},
    {"PLIEBCDIC", 3, 3, 5023, kFixed, "ERROR"},
    {"POINTERADD", 2, 2, 5023, kFixed, "POINTER"},
    {"POINTERDIFF", 2, 2, 5022, kFixed, "FIXED BIN(0)"},
    {"POINTERSUBTRACT", 2, 2, 5022, kFixed, "POINTER"},
    {"POINTERVALUE", 1, 1, 5023, kFixed, "POINTER"},
    {"PRED", 1, 1, 5023, kFixed, "ERROR"},
    {"PRESENT", 1, 1, 5023, kFixed, "BIT(1)"},
    {"PROCEDURENAME", 0, 0, 5030, kFixed, "CHAR(*)"},
    {"PUTENV", 1, 1, 5023, kFixed, "ERROR"},
    {"RADIX", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"RAISE2", 2, 2, 5022, kFixed, "FIXED BIN(0)"},
    {"RANDOM", 0, 1, 5069, kFixed, "FLOAT BIN(53)"},
    {"RANK", 1, 1, 5023, kFixed, "ERROR"},
    {"REM", 2, 2, 5023, "FIXED DEC(5,2)", "FIXED DEC(5,2)"},
    {"REPATTERN", 3, 4, 5025, kFixed, "CHAR(*)"},
    {"REVERSE", 1, 1, 5023, kFixed, "CHAR(*)"},
    {"RIGHT", 2, 3, 5034, kFixed, "CHAR(*)"},
    {"SCALE", 2, 2, 5023, kFixed, "ERROR"},
};

// Rows with a minimum of 0 and a larger maximum, such as SECS (0 to 3), are accepted with one
// argument and rejected only with one too many, here 4. SUBTRACT (3 to 4) is rejected on both
// sides, with 5 and 2.
const CountRow kSearchToY4year[] = {
    {"SEARCH", 2, 3, 5034, kFixed, "ERROR"},
    {"SEARCHR", 2, 3, 5034, kFixed, "ERROR"},
    {"SECS", 0, 3, 5076, kFixed, "FLOAT BIN(53)"},
    {"SECSTODATE", 0, 3, 5076, kFixed, "CHAR(*)"},
    {"SECSTODAYS", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"SERIALIZE4", 3, 3, 5061, kFixed, "FIXED BIN(31)"},
    {"SIGNED", 1, 3, 5031, kFixed, "FIXED BIN(0)"},
    {"SIZE", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"SOURCEFILE", 0, 0, 5030, kFixed, "CHAR(*)"},
    {"SOURCELINE", 0, 0, 5030, kFixed, "FIXED BIN(0)"},
    {"SQRTF", 1, 1, 5023, kFixed, "ERROR"},
    {"SUBTRACT", 3, 4, 5025, kFixed, "ERROR"},
    {"SUCC", 1, 1, 5023, kFixed, "ERROR"},
    {"SYSNULL", 0, 0, 5030, kFixed, "POINTER"},
    {"SYSTEM", 1, 1, 5023, kFixed, "FIXED BIN(0)"},
    {"TALLY", 2, 2, 5022, kFixed, "FIXED BIN(0)"},
    {"THREADID", 0, 0, 5030, kFixed, "FIXED BIN(0)"},
    {"TINY", 1, 1, 5023, kFixed, "ERROR"},
    {"TRIM", 1, 3, 5031, kFixed, "CHAR(*)"},
    {"TYPE", 1, 1, 5023, kFixed, "ERROR"},
    {"UNSIGNED", 1, 3, 5031, kFixed, "FIXED BIN(0)"},
    {"VALID", 1, 1, 5023, kFixed, "BIT(1)"},
    {"VALIDDATE", 0, 3, 5076, kFixed, "BIT(1)"},
    {"VARGLIST", 0, 0, 5030, kFixed, "ERROR"},
    {"VARGSIZE", 1, 1, 5023, kFixed, "ERROR"},
    {"VERIFYR", 2, 3, 5034, kFixed, "FIXED BIN(0)"},
    {"WEEKDAY", 0, 1, 5069, kFixed, "FIXED BIN(0)"},
    {"Y4DATE", 1, 2, 5026, kFixed, "ERROR"},
    {"Y4JULIAN", 1, 2, 5026, kFixed, "ERROR"},
    {"Y4YEAR", 1, 2, 5026, kFixed, "CHAR(4)"},
};

// ALLOCSIZE is given an array of pointers and returns a single number. CHECKSTG is accepted with
// one POINTER and rejected with two; its call without arguments is not made, as the accepted count
// is at least 1 here.
const CountRow kLaterSet[] = {
    {"ALLOCSIZE", 1, 1, 5023, "(2) POINTER", "FIXED BIN(31)"},
    {"CDS", 3, 3, 5061, kFixed, "FIXED BIN(31)"},
    {"CHARVAL", 1, 1, 5023, kFixed, "CHAR(1)"},
    {"CHECKSTG", 0, 1, 5069, "POINTER", "BIT(1)"},
    {"CS", 3, 3, 5061, kFixed, "FIXED BIN(31)"},
};

// GoogleTest puts this name at the end of the test's name, so it must be unique within a table and
// consist of letters, digits or underscores, which holds for the builtin names.
std::string RowName(const ::testing::TestParamInfo<CountRow>& info) { return info.param.name; }

// The first argument becomes the prefix of the test names, as in
// AbsToEmpty/BuiltinCounts.AcceptedRejectedAndHandedOn/ABS, so a single builtin can be selected
// with a filter. A table without such a line would not be run.
INSTANTIATE_TEST_SUITE_P(AbsToEmpty, BuiltinCounts, ::testing::ValuesIn(kAbsToEmpty), RowName);
INSTANTIATE_TEST_SUITE_P(ErfToPliretv, BuiltinCounts, ::testing::ValuesIn(kErfToPliretv), RowName);
INSTANTIATE_TEST_SUITE_P(PointerToVerify, BuiltinCounts, ::testing::ValuesIn(kPointerToVerify), RowName);
INSTANTIATE_TEST_SUITE_P(AddrdataToOffsetvalue, BuiltinCounts, ::testing::ValuesIn(kAddrdataToOffsetvalue), RowName);
INSTANTIATE_TEST_SUITE_P(OmittedToScale, BuiltinCounts, ::testing::ValuesIn(kOmittedToScale), RowName);
INSTANTIATE_TEST_SUITE_P(SearchToY4year, BuiltinCounts, ::testing::ValuesIn(kSearchToY4year), RowName);
INSTANTIATE_TEST_SUITE_P(LaterSet, BuiltinCounts, ::testing::ValuesIn(kLaterSet), RowName);

}  // namespace
