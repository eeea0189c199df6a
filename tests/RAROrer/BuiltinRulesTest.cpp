// The builtin typing rules by their cases: result type, messages, the error
// type's reason and position, the builtin id afterwards and the casts put on
// the arguments; one suite per group of rules.
#include "BuiltinsTestSupport.h"

#include "support/CheckRecorder.h"

#include "servicelib/Tag.h"

namespace {

// One body serves each table below that an INSTANTIATE line names. A row holds the call, the
// result type, the messages, the casts per argument and the builtin id afterwards. Arguments are
// split by semicolons; #5 is a constant whose value the rule can read, while FIXED BIN(15) gives
// it a type alone. In results and messages @1 means the first argument and @call the call itself;
// in casts a dash is an argument left as it was. ABS of COMPLEX FIXED DEC(7,2) gives precision 7 +
// 1 = 8, while at 15 it stays 15.
TEST_P(BuiltinTyping, Case) { Check(GetParam()); }

// The frame, on ABS: counts, rejected and converted arguments, hand-on.
const BuiltinCase kFrame[] = {
    {"ABS()", "ERROR(1)@call", "5023@call(ABS)"},
    {"ABS(FIXED BIN(15); FIXED BIN(15))", "ERROR(1)@call", "5023@call(ABS)"},
    {"ABS(CHAR(4))", "ERROR(0)@1", "5029@1(ABS)"},
    {"ABS(PIC FIXED DEC(5,2))", "FIXED DEC(5,2)", "", "FIXED DEC(5,2)"},
    {"ABS(COMPLEX FIXED DEC(7,2))", "FIXED DEC(8,2)"},
    {"ABS(COMPLEX FIXED DEC(15,2))", "FIXED DEC(15,2)"},
    {"ABS(COMPLEX FIXED BIN(31))", "FIXED BIN(31)"},
    {"ABS(FLOAT DEC(6))", "FLOAT DEC(6)"},
    {"ABS(COMPLEX FLOAT BIN(21))", "FLOAT BIN(21)"},
    {"ABS((5) FIXED BIN(15))", "FIXED BIN(15)"},
    // The first argument in error decides; the count is not looked at.
    {"ABS(FIXED BIN(15); ERROR; NONE)", "ERROR(2)@2"},
    {"ABS(NONE)", "ERROR(2)@1"},
};

// For ADD the third argument is the result precision and the fourth the scale, 0 when left out.
// FIXED DEC(7,2) with FIXED BIN(15) and #5 therefore gives FIXED BIN(5), both operands are cast to
// it, and a #2 after that makes it FIXED BIN(5,2) under the id ADD_4. Both must be constants, or
// 5020 and 5055 follow. CEIL takes p - q + 1 digits, so (5,2) gives 4, and (3,5) would give -1 but
// is held at 1. COMPLEX adds the larger integer part to the larger scale: (5,2) and (7,0) give 7 +
// 2 = 9 digits.
const BuiltinCase kAbsToEmpty[] = {
    {"ACOS(FIXED BIN(15))", "FLOAT BIN(15)"},
    {"ACOS(COMPLEX FLOAT BIN(21))", "ERROR(0)@1", "5024@1(ACOS)"},
    {"ADD(FIXED DEC(7,2); FIXED BIN(15); #5)", "FIXED BIN(5)", "", "FIXED BIN(5); FIXED BIN(5); -"},
    {"ADD(FIXED DEC(7,2); FIXED BIN(15); #5; #2)", "FIXED BIN(5,2)", "", "FIXED BIN(5,2); FIXED BIN(5,2); -; -",
     CpliBuiltinCall::ADD_4},
    {"ADD(FIXED DEC(7,2); FIXED BIN(15); FIXED BIN(15))", "ERROR(0)@3", "5020@call(ADD)"},
    {"ADD(FIXED DEC(7,2); FIXED BIN(15); #5; FIXED BIN(15))", "ERROR(0)@4", "5055@call(ADD)"},
    {"ADD(CHAR(3); FIXED DEC(5); #5)", "FIXED BIN(5)", "", "FIXED BIN(5); FIXED BIN(5); -"},
    {"ADD(POINTER; FIXED DEC(5); #5)", "ERROR(0)@1", "5029@1(ADD)"},
    // ADD compares an array argument as it is, DIVIDE by its elements.
    {"ADD((3) FIXED BIN(5); FIXED BIN(5); #5)", "FIXED BIN(5)", "", "FIXED BIN(5); -; -"},
    {"DIVIDE((3) FIXED BIN(5); FIXED BIN(5); #5)", "FIXED BIN(5)"},
    {"DIVIDE(FIXED DEC(7,2); FLOAT DEC(6); #9; #2)", "FLOAT DEC(9)", "", "FLOAT DEC(9); FLOAT DEC(9); -; -",
     CpliBuiltinCall::DIVIDE_4},
    {"ALL((3) CHAR(8))", "BIT(8)"},
    {"ALL(FIXED DEC(5))", "ERROR(0)@1", "5042@1(ALL)"},
    {"ALL(CHAR(*))", "ERROR(0)@1", "5098@1"},
    {"ATAN(COMPLEX FLOAT DEC(6))", "COMPLEX FLOAT DEC(6)"},
    {"ATAN(FLOAT DEC(6); FLOAT BIN(21))", "FLOAT BIN(21)", "", "", CpliBuiltinCall::ATAN_2},
    // The variant is stored before the REAL checks.
    {"ATAN(FLOAT DEC(6); COMPLEX FLOAT BIN(21))", "ERROR(0)@2", "5024@2(ATAN)", "", CpliBuiltinCall::ATAN_2},
    {"ATAN(COMPLEX FLOAT DEC(6); FLOAT BIN(21))", "ERROR(0)@1", "5024@1(ATAN)", "", CpliBuiltinCall::ATAN_2},
    // A picture argument stays converted when the next argument fails.
    {"ATAN(PIC FIXED DEC(5); CHAR(2))", "ERROR(0)@2", "5029@2(ATAN)", "FIXED DEC(5); -"},
    {"ATAND(COMPLEX FLOAT DEC(6))", "ERROR(0)@1", "5024@1(ATAND)"},
    {"ATAND(FLOAT DEC(6); FLOAT DEC(16))", "FLOAT DEC(16)", "", "", CpliBuiltinCall::ATAND_2},
    {"BINARY(FIXED DEC(7,2))", "FIXED BIN(5)"},
    {"BINARY(FIXED BIN(31))", "FIXED BIN(15)"},
    {"BINARY(FIXED BIN(15); #40)", "FIXED BIN(40)", "w5058@call(BINARY)", "", CpliBuiltinCall::BINARY_2},
    {"BINARY(FLOAT DEC(6); #110)", "FLOAT BIN(110)", "w5059@call(BINARY)", "", CpliBuiltinCall::BINARY_2},
    {"BINARY(FIXED BIN(15); FIXED BIN(15))", "ERROR(0)@1", "5020@call(BINARY)", "", CpliBuiltinCall::BINARY_2},
    {"BINARY(CHAR(3))", "FIXED BIN(15)", "", "FIXED BIN(31)"},
    {"BINARY(POINTER)", "ERROR(0)@1", "5019@1(BINARY)"},
    {"DECIMAL(FIXED BIN(15); #20; #2)", "FIXED DEC(20,2)", "w5058@call(DECIMAL)", "", CpliBuiltinCall::DECIMAL_3},
    {"DECIMAL(FIXED BIN(15); #10; FIXED BIN(15))", "ERROR(0)@1", "5055@call(DECIMAL)", "", CpliBuiltinCall::DECIMAL_3},
    {"BIT(FIXED BIN(15); #-3)", "BIT(-3)", "w5060@call", "-; FIXED BIN(15)", CpliBuiltinCall::BIT_2},
    {"BIT(FIXED BIN(15); FIXED BIN(15))", "BIT(0)", "", "", CpliBuiltinCall::BIT_2},
    {"BIT(FIXED DEC(5))", "BIT(3)"},
    {"BOOL(BIT(1); BIT(1); FIXED BIN(15))", "BIT(*)", "", "-; -; BIT(4)"},
    {"BOOL(CHAR(1); POINTER; BIT(4))", "BIT(*)", "", "BIT(*); -; -"},
    {"CEIL(FIXED DEC(5,2))", "FIXED DEC(4)"},
    {"CEIL(FIXED DEC(3,5))", "FIXED DEC(1)"},
    {"CEIL(FIXED BIN(31))", "FIXED BIN(31)"},
    {"CEIL(FLOAT DEC(6))", "FLOAT DEC(6)"},
    {"CEIL(COMPLEX FIXED DEC(5))", "ERROR(0)@1", "5024@1(CEIL)"},
    {"CHARACTER(FIXED BIN(15); #0)", "CHAR(0)", "", "-; FIXED BIN(15)", CpliBuiltinCall::CHAR_2},
    {"CHARACTER(FIXED BIN(15); FIXED DEC(5))", "CHAR(*)", "", "-; FIXED BIN(15)", CpliBuiltinCall::CHAR_2},
    {"CHARACTER(FIXED BIN(15); #-2)", "CHAR(-2)", "w5027@2", "-; FIXED BIN(15)", CpliBuiltinCall::CHAR_2},
    {"CHARACTER(POINTER; #2)", "ERROR(0)@1", "5019@1(CHARACTER)", "", CpliBuiltinCall::CHAR_2},
    {"COMPLETION(FIXED BIN(15))", "BIT(1)", "w5062@1(COMPLETION)"},
    {"COMPLEX(FIXED DEC(5,2); FIXED DEC(7))", "FIXED DEC(9,2)", "", "FIXED DEC(9,2); FIXED DEC(9,2)"},
    {"COMPLEX(FIXED BIN(15); FLOAT BIN(21))", "FLOAT BIN(21)", "", "FLOAT BIN(21); -"},
    {"COMPLEX(FIXED BIN(15); CHAR(1))", "ERROR(0)@2", "5029@2(COMPLEX)"},
    {"CONJG(FLOAT BIN(21))", "COMPLEX FLOAT BIN(21)", "", "COMPLEX FLOAT BIN(21)"},
    {"COSD(COMPLEX FLOAT BIN(21))", "ERROR(0)@1", "5024@1(COSD)"},
    {"COUNT(FIXED BIN(15))", "ERROR(0)@1", "5063@1(COUNT)"},
    {"DATE()", "CHAR(6)"},
    {"DATE(FIXED BIN(15))", "ERROR(1)@call", "5030@call(DATE)"},
    {"DIMENSION((10) FIXED BIN(15))", "FIXED BIN(31)"},
    {"DIMENSION((10) FIXED BIN(15); #0)", "FIXED BIN(31)", "w5028@2(DIMENSION)", "-; FIXED BIN(31)"},
    // The array may be of any type; the dimension number must be computational.
    {"DIMENSION((3) POINTER; #1)", "FIXED BIN(31)", "", "-; FIXED BIN(31)"},
    {"DIMENSION((3) FIXED BIN(15); POINTER)", "ERROR(0)@2", "5019@2(DIMENSION)"},
};

// Builtins that look alike differ here, so a change to one rule should not be copied to its
// neighbour. A POINTER as bound number is a warning plus a cast for HBOUND, but an error for
// LBOUND. LOG accepts 0 and warns from -1, while LOG10 already warns at 0. INDEX brings both
// strings to one kind: CHAR with BIT goes to BIT, GRAPHIC with CHAR goes to CHAR with warning
// 5045. In the IMAG row a < joins two casts on one argument, the outer one first: the picture
// becomes FIXED DEC(5,1), then its COMPLEX form. In the %255 rows an argument in error is reported
// ahead of reason 6.
const BuiltinCase kErfToPliretv[] = {
    {"ERF(COMPLEX FIXED DEC(5))", "ERROR(0)@1", "5024@1(ERF)"},
    {"FIXED(FIXED BIN(15))", "FIXED BIN(15)"},
    {"FIXED(FLOAT DEC(6))", "FIXED DEC(5)"},
    {"FIXED(CHAR(4))", "FIXED BIN(15)", "", "FIXED BIN(31)"},
    {"FIXED(FIXED BIN(15); #40)", "FIXED BIN(40)", "w5033@call(FIXED)", "", CpliBuiltinCall::FIXED_2},
    {"FIXED(FIXED DEC(5); #10; #2)", "FIXED DEC(10,2)", "", "", CpliBuiltinCall::FIXED_3},
    {"FIXED(FIXED DEC(5); FIXED BIN(15))", "ERROR(0)@1", "5020@call(FIXED)", "", CpliBuiltinCall::FIXED_2},
    {"FIXED(POINTER)", "ERROR(0)@1", "5019@1(FIXED)"},
    {"FLOAT(FIXED DEC(5))", "FLOAT DEC(6)"},
    {"FLOAT(FIXED BIN(15))", "FLOAT BIN(21)"},
    {"FLOAT(FIXED DEC(5); #60)", "FLOAT DEC(60)", "w5032@call(FLOAT)", "", CpliBuiltinCall::FLOAT_2},
    {"FLOOR(FIXED BIN(31))", "FIXED BIN(31)"},
    {"FLOOR(FIXED DEC(3,5))", "FIXED DEC(1)"},
    {"FLOOR(FLOAT BIN(53))", "FLOAT BIN(53)"},
    {"HBOUND((10) FIXED BIN(15); #0)", "FIXED BIN(15)", "w5028@2(HBOUND)", "-; FIXED BIN(15)"},
    {"HBOUND((3) POINTER; #1)", "FIXED BIN(15)", "", "-; FIXED BIN(15)"},
    {"HBOUND((3) FIXED BIN(15); POINTER)", "FIXED BIN(15)", "w5019@2(HBOUND)", "-; FIXED BIN(15)"},
    {"LBOUND((3) POINTER; #1)", "FIXED BIN(15)", "", "-; FIXED BIN(15)"},
    {"LBOUND((3) FIXED BIN(15); POINTER)", "ERROR(0)@2", "5019@2(LBOUND)"},
    {"HIGH(#3)", "CHAR(3)", "", "FIXED BIN(15)"},
    {"HIGH(FIXED DEC(5))", "CHAR(*)", "", "FIXED BIN(15)"},
    {"LOW(FIXED BIN(15))", "CHAR(*)"},
    {"HIGH(POINTER)", "ERROR(0)@1", "5019@call(HIGH)"},
    {"IMAG(FIXED DEC(5,1))", "FIXED DEC(5,1)", "", "COMPLEX FIXED DEC(5,1)"},
    {"IMAG(PIC FIXED DEC(5,1))", "FIXED DEC(5,1)", "", "COMPLEX FIXED DEC(5,1)<FIXED DEC(5,1)"},
    {"INDEX(CHAR(3); CHAR(1))", "FIXED BIN(15)", "", "CHAR(*); CHAR(*)"},
    {"INDEX(CHAR(*); CHAR(*))", "FIXED BIN(15)"},
    {"INDEX(CHAR(3); BIT(1))", "FIXED BIN(15)", "", "BIT(*); BIT(*)"},
    {"INDEX(GRAPHIC(2); CHAR(1))", "FIXED BIN(15)", "w5045@call", "CHAR(*); CHAR(*)"},
    {"INDEX(GRAPHIC(2); GRAPHIC(*))", "FIXED BIN(15)", "", "GRAPHIC(*); -"},
    {"INDEX(CHAR(*); POINTER)", "ERROR(0)@2", "5042@2(INDEX)"},
    {"INDEX(CHAR(*); CHAR(*); POINTER)", "ERROR(0)@3", "5041@3(INDEX)"},
    {"LENGTH(FIXED BIN(15))", "FIXED BIN(15)", "", "BIT(*)"},
    {"LENGTH(FIXED DEC(5))", "FIXED BIN(15)", "", "CHAR(*)"},
    {"LENGTH(POINTER)", "ERROR(0)@1", "5019@call(LENGTH)"},
    {"LINENO(FIXED BIN(15))", "ERROR(0)@1", "5063@1"},
    {"LOG(#-1)", "FLOAT DEC(1)", "w5064@1"},
    {"LOG(#0)", "FLOAT DEC(1)"},
    {"LOG10(#0)", "FLOAT DEC(1)", "w5065@1(LOG10)"},
    {"LOG2(#-2)", "FLOAT DEC(1)", "w5065@1(LOG2)"},
    {"LOG2(COMPLEX FLOAT DEC(6))", "ERROR(0)@1", "5024@1(LOG2)"},
    {"MAX(#1; #2.5E0)", "FLOAT DEC(2)", "", "FLOAT DEC(2); -"},
    {"MAX(FIXED DEC(5,2); FIXED DEC(7,3))", "FIXED DEC(4,3)", "", "FIXED DEC(4,3); FIXED DEC(4,3)"},
    {"MIN(PIC FIXED DEC(5,2); FIXED DEC(5,2))", "FIXED DEC(3,2)", "", "FIXED DEC(3,2); FIXED DEC(3,2)"},
    {"MAX(FIXED BIN(15); CHAR(2))", "ERROR(0)@2", "5029@2(MAX)"},
    {"MOD(FIXED BIN(15); FIXED DEC(5,2))", "FIXED BIN(15,2)", "", "FIXED BIN(15,2); FIXED BIN(15,2)"},
    {"MOD(CHAR(2); CHAR(2))", "FIXED BIN(31)"},
    {"MOD(COMPLEX FIXED BIN(15); FIXED BIN(15))", "ERROR(0)@1", "5024@1(MOD)"},
    {"MOD(POINTER; FIXED BIN(15))", "ERROR(0)@1", "5019@1(MOD)"},
    {"MULTIPLY(FIXED DEC(5); FIXED BIN(15); #20)", "FIXED BIN(20)", "", "FIXED BIN(20); FIXED BIN(20); -"},
    {"MULTIPLY(FIXED DEC(5); FIXED BIN(15); #20; #3)", "FIXED BIN(20,3)", "", "FIXED BIN(20,3); FIXED BIN(20,3); -; -",
     CpliBuiltinCall::MULTIPLY_4},
    {"MULTIPLY(PIC FIXED DEC(5); FIXED DEC(5); #5)", "FIXED DEC(5)", "", "FIXED DEC(5); -; -"},
    {"MULTIPLY(FIXED DEC(5); FIXED BIN(15))", "ERROR(1)@call", "5025@call(MULTIPLY)"},
    {"NULL()", "POINTER"},
    {"NULL(#1)", "ERROR(1)@call", "5030@call(NULL)"},
    {"OFFSET(POINTER; AREA)", "OFFSET"},
    {"OFFSET(POINTER)", "ERROR(1)@call", "5023@call(OFFSET)"},
    {"ONCHAR()", "CHAR(1)"},
    {"%255(FIXED BIN(15))", "ERROR(6)@call"},
    {"%255()", "ERROR(6)@call"},
    {"%255(FIXED BIN(15); ERROR)", "ERROR(2)@2"},
};

// PRECISION drops the old scale unless a new one is given, so (7,2) with #5 becomes (5), and the
// fraction of #5.9 is cut off. TRUNC has p - q + 1 digits: (7,2) gives 6, and (15) would give 16
// but stops at 15. SUBSTR keeps the length of its string as the upper limit of a VARYING result,
// even when a constant length is passed, as CHAR(10) with #2 and #3 shows. A picture position is
// cast to its own arithmetic type, a CHAR position to FIXED BIN(31). VERIFY turns GRAPHIC with
// CHAR into GRAPHIC, where INDEX chooses CHAR.
const BuiltinCase kPointerToVerify[] = {
    {"POINTER(OFFSET; AREA)", "POINTER"},
    {"POINTER(FIXED BIN(15); FIXED BIN(15))", "ERROR(0)@1", "5066@1"},
    {"POINTER(OFFSET; FIXED BIN(15))", "ERROR(0)@2", "5067@2"},
    {"POINTER(OFFSET)", "ERROR(1)@call", "5022@call(POINTER)"},
    {"PRECISION(FIXED DEC(7,2); #5)", "FIXED DEC(5)"},
    {"PRECISION(FIXED DEC(7,2); #5; #1)", "FIXED DEC(5,1)", "", "", CpliBuiltinCall::PRECISION_3},
    {"PRECISION(FIXED DEC(7,2); #5.9)", "FIXED DEC(5)"},
    {"PRECISION(FIXED DEC(7,2); FIXED BIN(15))", "ERROR(0)@2", "5020@call(PRECISION)"},
    {"PRECISION(FIXED DEC(7,2); #5; FIXED BIN(15))", "ERROR(0)@3", "5055@call(PRECISION)"},
    {"PRECISION((3) FIXED DEC(5); #5)", "ERROR(0)@1", "5029@call(PRECISION)"},
    {"PRIORITY(FIXED BIN(15))", "ERROR(0)@1", "5068@1"},
    {"%103(TASK)", "FIXED BIN(15)", "", "", CpliBuiltinCall::PRIORITY},
    {"REAL(FLOAT BIN(21))", "FLOAT BIN(21)", "", "COMPLEX FLOAT BIN(21)"},
    {"REAL(COMPLEX FLOAT BIN(21))", "FLOAT BIN(21)"},
    {"REPEAT(BIT(4); FIXED DEC(5))", "BIT(*)", "", "BIT(*); FIXED BIN(15)"},
    {"REPEAT(FLOAT DEC(6); #2)", "CHAR(*)", "", "CHAR(*); FIXED BIN(15)"},
    {"REPEAT(PIC FIXED DEC(5); #2)", "CHAR(*)", "", "CHAR(*); FIXED BIN(15)"},
    {"REPEAT(GRAPHIC(2); #2)", "ERROR(0)@1", "5054@1"},
    {"REPEAT(BIT(4); POINTER)", "ERROR(0)@2", "5019@2(REPEAT)"},
    {"ROUND((3) FIXED DEC(5,2); #2)", "FIXED DEC(5,2)"},
    {"ROUND(PIC FIXED DEC(5,2); #2)", "FIXED DEC(5,2)", "", "FIXED DEC(5,2); -"},
    {"ROUND(POINTER; #2)", "ERROR(0)@1", "5019@1(ROUND)"},
    {"ROUND(CHAR(2); #2)", "ERROR(0)@1", "5029@1(ROUND)"},
    {"SAMEKEY(FIXED BIN(15))", "ERROR(0)@1", "5063@1(SAMEKEY)"},
    {"SIGN(COMPLEX FIXED BIN(15))", "ERROR(0)@1", "5024@1(SIGN)"},
    {"SIGN(PIC FIXED DEC(5))", "FIXED BIN(15)", "", "FIXED DEC(5)"},
    {"SIND(COMPLEX FLOAT DEC(6))", "ERROR(0)@1", "5024@1(SIND)"},
    {"SQRT(#-4)", "FLOAT DEC(1)", "w5070@1(SQRT)"},
    {"SQRT(FIXED BIN(15))", "FLOAT BIN(15)"},
    {"STATUS()", "FIXED BIN(15)"},
    {"STATUS(EVENT)", "FIXED BIN(15)", "", "", CpliBuiltinCall::STATUS_1},
    {"STATUS(FIXED BIN(15))", "ERROR(0)@1", "5062@1(STATUS)"},
    {"STRING(STRUCT(BIT(1), CHAR(2)))", "BIT(*)", "w5043@call"},
    {"STRING(FIXED DEC(5))", "CHAR(*)"},
    {"STRING(POINTER)", "ERROR(0)@1", "5019@call(STRING)"},
    {"SUBSTR(CHAR(10); #2)", "CHAR(10) VARYING"},
    {"SUBSTR(CHAR(10); CHAR(2))", "CHAR(10) VARYING", "", "-; FIXED BIN(31)"},
    {"SUBSTR(CHAR(10); PIC FIXED DEC(3); #2)", "CHAR(10) VARYING", "", "-; FIXED DEC(3); -"},
    {"SUBSTR(FIXED DEC(5); #1; #2)", "CHAR(*) VARYING", "", "CHAR(*); -; -"},
    {"SUBSTR(POINTER; #1)", "CHAR(*) VARYING", "w5035@call", "CHAR(*); -"},
    {"%105(CHAR(10); #2; #3)", "CHAR(10) VARYING", "", "", CpliBuiltinCall::SUBSTR},
    {"TRANSLATE(CHAR(8); CHAR(3))", "CHAR(8)"},
    {"TRANSLATE(BIT(8); CHAR(3))", "CHAR(*)", "", "CHAR(*); -"},
    // The conversion target of the second argument keeps its unknown length.
    {"TRANSLATE(CHAR(8); BIT(8))", "CHAR(8)", "", "-; CHAR(*)"},
    {"TRANSLATE(CHAR(8); CHAR(3); POINTER)", "ERROR(0)@3", "w5019@3(TRANSLATE) 5044@3", "",
     CpliBuiltinCall::TRANSLATE_3},
    {"TRANSLATE(CHAR(8); CHAR(3); BIT(3))", "CHAR(8)", "", "-; -; CHAR(*)", CpliBuiltinCall::TRANSLATE_3},
    {"TRUNC(FIXED DEC(7,2))", "FIXED DEC(6)"},
    {"TRUNC(FIXED DEC(15))", "FIXED DEC(15)"},
    {"TRUNC(COMPLEX FIXED DEC(5))", "ERROR(0)@1", "5024@1(TRUNC)"},
    {"VERIFY(CHAR(*); BIT(*))", "FIXED BIN(15)", "", "BIT(*); -"},
    {"VERIFY(FIXED DEC(5); CHAR(5))", "FIXED BIN(15)", "", "CHAR(*); CHAR(*)"},
    {"VERIFY(GRAPHIC(2); CHAR(2))", "FIXED BIN(15)", "", "GRAPHIC(*); GRAPHIC(*)"},
    {"VERIFY(PIC FIXED BIN(15); CHAR(*))", "FIXED BIN(15)", "", "BIT(*); BIT(*)"},
    {"VERIFY(POINTER; CHAR(*))", "ERROR(0)@1", "5019@1(VERIFY)"},
    // The third argument is converted before the first two are looked at.
    {"VERIFY(POINTER; CHAR(*); FIXED DEC(3))", "ERROR(0)@1", "5019@1(VERIFY)", "-; -; FIXED BIN(15)"},
};

// These rows pin which counts and values are let through. IAND without arguments and IOR with four
// both pass without a message. ALLOCATE warns for #-8 but not for #0, and the result is POINTER in
// both cases. The count messages carry the name as written in the call, so CENTER and CENTRELEFT
// each appear under their own spelling. An argument already in error is handed on by COLLATE
// without a further message.
const BuiltinCase kAddrdataToOffsetvalue[] = {
    {"IAND()", "FIXED BIN(0)"},
    {"IOR(FIXED BIN(15); FIXED BIN(15); FIXED BIN(15); FIXED BIN(15))", "FIXED BIN(0)"},
    {"ALLOCATE(#-8)", "POINTER", "w5070@1(ALLOCATE)"},
    {"ALLOCATE(#0)", "POINTER"},
    {"AUTOMATIC(FIXED BIN(15))", "POINTER"},
    {"CENTER(#1)", "ERROR(1)@call", "5034@call(CENTER)"},
    {"CENTRELEFT(#1)", "ERROR(1)@call", "5034@call(CENTRELEFT)"},
    {"CENTRELEFT(#1; #2)", "CHAR(*)"},
    {"CENTRERIGHT(#1)", "ERROR(1)@call", "5034@call(CENTRERIGHT)"},
    {"GAMMA(FLOAT BIN(53))", "ERROR"},
    {"COLLATE(ERROR)", "ERROR(2)@1"},
};

// The dispatcher: variant ids back to their base, ids without a rule.
const BuiltinCase kDispatch[] = {
    {"%94(FIXED BIN(15))", "CHAR(*)", "", "", CpliBuiltinCall::CHAR},
    {"%91(FIXED BIN(15))", "FIXED BIN(15)", "", "", CpliBuiltinCall::BINARY},
    {"%92(FIXED BIN(15))", "FIXED BIN(15)", "", "", CpliBuiltinCall::BINARY},
    {"%98(FLOAT DEC(6))", "FIXED DEC(5)", "", "", CpliBuiltinCall::FIXED},
    {"%99(FLOAT DEC(6))", "FIXED DEC(5)", "", "", CpliBuiltinCall::FIXED},
    {"%89(FLOAT BIN(21))", "FLOAT BIN(21)", "", "", CpliBuiltinCall::ATAN},
    // No rule: an empty error type, 5104 with the written name, the
    // arguments not looked at.
    {"%232(NONE)", "ERROR", "w5104@call(%232)"},
    {"%235(FIXED BIN(15))", "ERROR", "w5104@call(%235)"},
    {"%254()", "ERROR", "w5104@call(%254)"},
    {"%255(FIXED BIN(15); FIXED BIN(15))", "ERROR(6)@call"},
    {"%115(#1; #2)", "CHAR(*)"},
};

// The forms ending in F follow the rules of ACOS, ASIN, ATAN and COS, down to the id: ATANF with
// two arguments ends as ATAN_2. The messages still show the written name, ATANF or ACOSF. For
// ALLOCSIZE and CHECKSTG an argument of an unsuitable type costs a warning 5108 and the result
// type stays, whereas a wrong count makes an error type. CHECKSTG takes none or one argument,
// ALLOCSIZE needs one.
const BuiltinCase kLaterSet[] = {
    {"ACOSF(FIXED BIN(15); FIXED BIN(15))", "ERROR(1)@call", "5023@call(ACOSF)"},
    {"ACOSF(ERROR)", "ERROR(2)@1"},
    {"ACOSF(FIXED DEC(5,2))", "FLOAT DEC(5)"},
    {"ASINF(COMPLEX FLOAT DEC(6))", "ERROR(0)@1", "5024@1(ASINF)"},
    {"ATANF(FLOAT BIN(21); FLOAT BIN(53))", "FLOAT BIN(53)", "", "", CpliBuiltinCall::ATAN_2},
    {"ATANF(FLOAT BIN(21); FLOAT BIN(53); FLOAT BIN(53))", "ERROR(1)@call", "5026@call(ATANF)"},
    {"COSF(COMPLEX FLOAT BIN(21))", "COMPLEX FLOAT BIN(21)"},
    {"COSF(PIC FIXED DEC(3))", "FLOAT DEC(3)", "", "FIXED DEC(3)"},
    {"ALLOCSIZE(CHAR(2))", "FIXED BIN(31)", "w5108@1(ALLOCSIZE)"},
    {"ALLOCSIZE()", "ERROR(1)@call", "5023@call(ALLOCSIZE)"},
    {"CHECKSTG()", "BIT(1)"},
    {"CHECKSTG(FIXED BIN(15))", "BIT(1)", "w5108@1(CHECKSTG)"},
    {"CHECKSTG(POINTER; POINTER)", "ERROR(1)@call", "5069@call(CHECKSTG)"},
};

// A table runs only through a line like these, so a new table needs its own. The first name
// becomes the prefix of the test names and must be unique for this suite. Cases are numbered by
// position within their table, so inserting a row in the middle shifts the names of those after
// it.
INSTANTIATE_TEST_SUITE_P(Frame, BuiltinTyping, ::testing::ValuesIn(kFrame));
INSTANTIATE_TEST_SUITE_P(AbsToEmpty, BuiltinTyping, ::testing::ValuesIn(kAbsToEmpty));
INSTANTIATE_TEST_SUITE_P(ErfToPliretv, BuiltinTyping, ::testing::ValuesIn(kErfToPliretv));
INSTANTIATE_TEST_SUITE_P(PointerToVerify, BuiltinTyping, ::testing::ValuesIn(kPointerToVerify));
INSTANTIATE_TEST_SUITE_P(AddrdataToOffsetvalue, BuiltinTyping, ::testing::ValuesIn(kAddrdataToOffsetvalue));
INSTANTIATE_TEST_SUITE_P(Dispatch, BuiltinTyping, ::testing::ValuesIn(kDispatch));
INSTANTIATE_TEST_SUITE_P(LaterSet, BuiltinTyping, ::testing::ValuesIn(kLaterSet));

// The counts that depend on the dialect, under every dialect of the shipped
// legacy document: IBM_OS_DOS_60, IBM_VISUAL_AGE_20, and any other (none
// checked).
TEST(BuiltinDialects, CountsUnderEveryShippedDialect) {
    // Each row gives one call and the messages expected from it under three groups of dialects. An
    // empty string means that the count is accepted, and the loop below derives the expected
    // result type from that as well, so a row needs no field for it.
    struct {
        const char* call;
        const char* dos60;  // messages
        const char* visualAge20;
        // Stands for each IBM_ dialect without a column of its own. An upper limit is not enforced
        // there but a lower one is: VERIFY with four arguments passes, while INDEX with one gets
        // 5034 and LBOUND with none gets 5026.
        const char* other;
    } cases[] = {
        {"HBOUND((10) FIXED BIN(15))", "5022@call(HBOUND)", "", ""},
        {"LBOUND((10) FIXED BIN(15); #1; #1)", "5022@call(LBOUND)", "5026@call(LBOUND)", ""},
        {"LBOUND()", "5022@call(LBOUND)", "5026@call(LBOUND)", "5026@call(LBOUND)"},
        {"INDEX(CHAR(*); CHAR(*); #3)", "5022@call(INDEX)", "", ""},
        {"INDEX(CHAR(*))", "5022@call(INDEX)", "5034@call(INDEX)", "5034@call(INDEX)"},
        {"VERIFY(CHAR(*); CHAR(*); FIXED DEC(3))", "5022@call(VERIFY)", "", ""},
        {"VERIFY(CHAR(*); CHAR(*); #1; #2)", "5022@call(VERIFY)", "5034@call(VERIFY)", ""},
    };
    // Declared outside the loop because the children visited there are references into this tree.
    Tag root;
    // The directory is a string literal macro joined to the file name at compile time. ASSERT ends
    // the test on a failed load, since the lookups that follow would have nothing to work on.
    ASSERT_TRUE(root.Load(ZIVO_DATA_DIR "/legacy.xml"));
    // Counts the dialects actually tried, for the check after the loop.
    int dialects = 0;
    for (const Tag& child : root["VAZ"].Children()) {
        const std::string dialect = child.Name().ToConstChar();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: a result other than 0 means the child does not begin with IBM_ and is skipped.
        if (dialect.rfind("IBM_", 0) != 0) continue;
        ++dialects;
        for (const auto& c : cases) {
            // The calls repeat for each dialect, so the trace adds both to a failure; the call
            // alone would not tell which dialect broke.
            SCOPED_TRACE(dialect + " " + c.call);
            // A new object for each pair of dialect and call, so that the messages compared below
            // are those of a single call.
            BuiltinCalls calls;
            CpliBuiltinCall* call = calls.Type(c.call, dialect.c_str());
            // Picks the column by the exact dialect name. A dialect newly added to the document
            // falls into the last column without a change here, and fails if it has limits of its
            // own.
            const char* expected = dialect == "IBM_OS_DOS_60"       ? c.dos60
                                   : dialect == "IBM_VISUAL_AGE_20" ? c.visualAge20
                                                                    : c.other;
            EXPECT_EQ(calls.Messages(), expected);
            // *expected reads the first character, which is the terminating zero of an empty
            // string and so false. With a message the count failed and the error type sits at the
            // call with reason 1; without one the result is FIXED BIN(15), which holds for HBOUND,
            // LBOUND, INDEX and VERIFY alike. A row for a builtin with another result type would
            // not fit this line.
            EXPECT_EQ(calls.Result(call), *expected ? "ERROR(1)@call" : "FIXED BIN(15)");
        }
    }
    // Without this the test would pass with nothing checked if the section were empty or its names
    // changed. Three is the least number that can cover both named dialects and one from the last
    // column.
    EXPECT_GE(dialects, 3);
}

// Under IBM_VISUAL_AGE_20 only, the third argument of INDEX and VERIFY is
// converted.
TEST(BuiltinDialects, PositionArgumentConvertedUnderVisualAge20Only) {
    // The second dialect is the counterexample: it accepts the same three arguments, so the
    // difference can only show in the casts.
    for (const char* dialect : {"IBM_VISUAL_AGE_20", "IBM_VISUAL_AGE_32"}) {
        // FIXED DEC(3) is chosen so that a conversion is visible: the cast goes to FIXED BIN(15),
        // a type the argument does not have yet.
        for (const char* text : {"INDEX(CHAR(*); CHAR(*); FIXED DEC(3))", "VERIFY(CHAR(*); CHAR(*); FIXED DEC(3))"}) {
            SCOPED_TRACE(std::string(dialect) + " " + text);
            BuiltinCalls calls;
            CpliBuiltinCall* call = calls.Type(text, dialect);
            // With a cast on any argument the text has one entry per argument, here two dashes for
            // the untouched strings. With no cast at all it is empty, not three dashes.
            EXPECT_EQ(calls.Casts(call), std::string(dialect) == "IBM_VISUAL_AGE_20" ? "-; -; FIXED BIN(15)" : "");
        }
    }
}

// The unit an error type names: the rule's own, or for the later forms of
// ACOS, ASIN, ATAN and COS their own unit only for their own hand-on.
TEST(BuiltinErrorTypes, CarryTheUnitOfTheRuleThatMadeThem) {
    // The two ACOSF rows show the split. A wrong count is found by the shared rule, so the error
    // type names the unit of Acos; an argument already in error is handed on by the later form
    // itself, which puts its own unit there. The doubled backslashes are C++ escapes for single
    // ones in the compared text.
    struct {
        const char* call;
        // Empty for an error type that names no unit, as with GAMMA.
        const char* unit;
    } cases[] = {
        {"SECS(#1; #2; #3; #4)", "RAROrer\\TypesCast\\BuiltinsVA\\Secs"},
        {"ABS()", "RAROrer\\TypesCast\\Builtins\\Abs"},
        {"HBOUND()", "RAROrer\\TypesCast\\Builtins\\HBound"},
        {"CENTRELEFT()", "RAROrer\\TypesCast\\BuiltinsVA\\Centerleft"},
        {"ACOSF(#1; #2)", "RAROrer\\TypesCast\\Builtins\\Acos"},
        {"ACOSF(ERROR)", "RAROrer\\TypesCast\\BuiltinsVA3.2\\Builtins3.2"},
        {"CDS()", "RAROrer\\TypesCast\\BuiltinsVA3.2\\Builtins3.2"},
        {"%255(#1)", "RAROrer\\TypesCast\\Builtins\\Not_builtin"},
        {"GAMMA(#1)", ""},
    };
    for (const auto& c : cases) {
        // A new object for each row keeps the calls apart; the row's call is printed on failure,
        // because the comparison shows only the two units.
        BuiltinCalls calls;
        EXPECT_EQ(calls.UnitOf(calls.Type(c.call)), c.unit) << c.call;
    }
}

// One rejected argument inside nested builtin calls: one message, and an
// error type handed up to the outer call at the inner call's position.
TEST(BuiltinFrame, NestedCallsHandTheErrorOn) {
    BuiltinCalls calls;
    // CHAR(1) is not accepted by ABS, so this typing reports the single message counted at the
    // end.
    CpliBuiltinCall* inner = calls.Type("ABS(CHAR(1))");
    // The inner call gets a known position by hand, so that the check below can tell where the
    // outer error type took its own from.
    inner->SetNodeStart(FileCoordinate(1, 2, 5));
    // Marks the inner call as already typed, so the outer call takes its error type as it stands.
    // Typing it a second time could report the same argument again and upset the count of one.
    inner->VisitMark = kTyped;
    // Built by hand because the argument has to be the call node from above, with its error type,
    // and not a described type. It is given no position of its own.
    auto* outer = new CpliBuiltinCall(CpliBuiltinCall::ABS, String("ABS"));
    outer->SetArguments(new CSequence(inner));
    TypesCastBuiltin(outer);
    auto* error = NodeIf<CpliErrorType>(GetExprType(outer));
    // ASSERT and not EXPECT, since the next lines dereference the pointer.
    ASSERT_NE(error, nullptr);
    // The reason is that an operand was already in error, not that its type is unsuitable; this is
    // what keeps the outer call from complaining about the argument again.
    EXPECT_EQ(error->errorTag, CpliErrorType::builtin_with_operand_of_error_type);
    // The position leads to the inner call, the place where the trouble began.
    EXPECT_EQ(error->NodeStart(), FileCoordinate(1, 2, 5));
    // The message comes from the inner call; the outer one added none.
    EXPECT_EQ(ErrorTable->Messages().size(), 1u);
    // Two failures keep their own error types: the table merges none.
    EXPECT_NE(GetExprType(inner), GetExprType(outer));
}

// Results of unknown length and of a given length share a program's type
// table without taking each other's length, in either order.
TEST(BuiltinFrame, StringResultsKeepTheirLengthsInOneTypeTable) {
    // Both orders are needed: if the two lengths were mixed up in the table, the type entered
    // first would win, and a single order would show only one direction of the mistake.
    for (bool unknownFirst : {true, false}) {
        // One object for both calls in a round, so that their results meet in the same type table.
        BuiltinCalls calls;
        CpliBuiltinCall* unknown = nullptr;
        CpliBuiltinCall* known = nullptr;
        // Exactly one of the two conditions around the BIT call holds, so ANY is typed once per
        // round, either before it or after it.
        if (unknownFirst) unknown = calls.Type("ANY(FIXED BIN(15))");
        known = calls.Type("BIT(FIXED BIN(15); #5)");
        if (!unknownFirst) unknown = calls.Type("ANY(FIXED BIN(15))");
        // The results are read only after both calls are typed, so a later call that altered an
        // earlier type would be noticed. The constant #5 gives BIT(5), while ANY has no length to
        // take and stays BIT(*).
        EXPECT_EQ(calls.Result(known), "BIT(5)") << unknownFirst;
        EXPECT_EQ(calls.Result(unknown), "BIT(*)") << unknownFirst;
    }
}

// Positions count from 1, so with two arguments 3 is the first one out of range. Reading there
// yields null, writing changes nothing, and each reports a failed check.
TEST(BuiltinFrame, ArgumentAccessorsCheckTheirPosition) {
    BuiltinCalls calls;
    // Built but not typed: ABS takes one argument, and here the second is wanted only as a valid
    // position.
    CpliBuiltinCall* call = calls.Build("ABS(FIXED BIN(15); CHAR(2))");
    // Has to exist before the accessors are called, as it collects the failed checks they report.
    CheckRecorder checks;
    EXPECT_EQ(GetBuiltinArgument(call, 2), calls.ArgumentAsBuilt(2));
    EXPECT_TRUE(checks.reports.empty());
    // The first report. Callers have to expect null for a position that is not there.
    EXPECT_EQ(GetBuiltinArgument(call, 3), nullptr);
    auto* replacement = new CpliVar();
    // The second report. The list is not extended to make room, which the count of 2 confirms, so
    // an argument cannot be appended this way.
    SetBuiltinArgument(call, 3, replacement);
    // The total of both failed accesses, one for the read and one for the write.
    EXPECT_EQ(checks.reports.size(), 2u);
    EXPECT_EQ(call->GetArguments()->Count(), 2);
    // The same node can be used here because the rejected write did not put it into the list.
    SetBuiltinArgument(call, 1, replacement);
    EXPECT_EQ(GetBuiltinArgument(call, 1), replacement);
    // Replacing the first argument must leave its neighbour in place; comparing pointers shows it
    // is the same node and not a copy.
    EXPECT_EQ(GetBuiltinArgument(call, 2), calls.ArgumentAsBuilt(2));
}

// ADDR and ENTRYADDR type their argument under a context code of their own,
// and leave the stack as they found it.
TEST(BuiltinFrame, ContextOfAddrAndEntryaddrIsBalanced) {
    // ADDR() is the important row: it fails on the count, and the stack must be level on that way
    // out too, or later expressions would be typed under a leftover context.
    for (const char* text : {"ADDR(FIXED BIN(15))", "ENTRYADDR(ENTRY)", "ADDR()"}) {
        BuiltinCalls calls;
        // Taken before typing and compared afterwards, so the test does not depend on the stack
        // being empty at the start.
        const int depth = ContextStack::Depth();
        calls.Type(text);
        EXPECT_EQ(ContextStack::Depth(), depth) << text;
    }
    // A level stack alone would also be seen if no context were ever pushed, so the codes set in
    // the two rules are checked separately.
    EXPECT_EQ(BuiltinRuleOf(CpliBuiltinCall::ADDR)->context, ctxAddr);
    EXPECT_EQ(BuiltinRuleOf(CpliBuiltinCall::ENTRYADDR)->context, ctxEntryAddr);
}

}  // namespace
