// The builtin typing rules, one row per builtin id in id order: accepted
// counts and their message, the result, the operand checks, the variant ids
// a rule stores, the unit its error types name, and for the ids without a
// rule of their own the id they map to or why there is none.
#include "RAROrer/ContextStack.h"
#include "RAROrer/TypesCast/BuiltinsFrame.h"

#include <iterator>

namespace {

using B = CpliBuiltinCall;
using R = BuiltinResult;
using C = BuiltinClassCheck;
using D = BuiltinDomain;
namespace s = builtin_step_numbers;

// Short form for the folder field of the rows from ADDRDATA to Y4YEAR. The rows from ABS to VERIFY
// leave the field out and so take its default, so a row moved between the groups must gain or lose
// this field with the move.
constexpr BuiltinFolder VA = BuiltinFolder::BuiltinsVA;
// Folder of those rows in the later set that do have a rule or a delegate, from ACOSF to CS. These
// rows also share one unit text, Builtins3.2, where rows elsewhere carry a unit of their own, so
// an error type built from the unit cannot tell ACOSF from CDS.
constexpr BuiltinFolder VA32 = BuiltinFolder::BuiltinsVA32;

// The usual count sets with their messages.
constexpr BuiltinCounts None{0, 0, 5030};
// Lowest count, highest count and the message for a call outside them. With both bounds at 1, a
// call with no argument and a call with two are reported alike, as 5023. Many rows share this one
// object, so changing a number here changes every rule that names it; a rule that has to differ
// needs a set of its own.
constexpr BuiltinCounts One{1, 1, 5023};
// Also serves as the dos60 set of the four rows with byDialect, so an edit here reaches those
// dialect counts too. POINTER depends on the exact count: its second check looks at argument 2,
// which a one-argument call would not have. OFFSET, POINTERADD, REM and SCALE accept the same
// count but report 5023, and therefore use TwoBy5023.
constexpr BuiltinCounts Two{2, 2, 5022};
// BOOL, COMPARE and CS are among the users. PLIASCII uses this set and reports 5061, while
// PLIEBCDIC accepts the same count through ThreeBy5023 and reports 5023, so the two sets cannot be
// merged without changing a message.
constexpr BuiltinCounts Three{3, 3, 5061};
// The optional second argument can have an id of its own: ATAN, ATAND, BIT, CHAR and FLOAT name
// one in variant, for example ATAN_2. DIM, HBOUND and LBOUND use the same counts without a
// variant. HBOUND and LBOUND repeat 5026 in their others set, which starts at 1 like this one but
// ends at kAnyCount, so a new message number has to be changed there as well.
constexpr BuiltinCounts OneOrTwo{1, 2, 5026};
// PRECISION and TRANSLATE name a variant for the three-argument form, PRECISION_3 and TRANSLATE_3.
// The SUBSTR row names none, although SUBSTR_3 has a row that maps back to SUBSTR. INDEX and
// VERIFY write 5034 a second time in their others sets, which start at 2 and end at kAnyCount, so
// the number must be kept the same in three places.
constexpr BuiltinCounts TwoOrThree{2, 3, 5034};
// In ADD, DIVIDE and MULTIPLY the fourth argument goes with a variant id: ADD takes three
// arguments under its own id and has ADD_4 for four. REPATTERN and SUBTRACT accept the same counts
// with no variant named.
constexpr BuiltinCounts ThreeOrFour{3, 4, 5025};
// Two optional arguments need two variant fields. BINARY, DECIMAL and FIXED fill both: for BINARY,
// variant is BINARY_2 and variant3 is BINARY_3, while one argument leaves the base id. A rule that
// gains a third argument must therefore set variant3 as well as variant. SIGNED, TRIM and UNSIGNED
// use these counts without variants.
constexpr BuiltinCounts OneToThree{1, 3, 5031};
// STATUS shows what the optional argument means for a row: its base id covers the call without
// arguments, STATUS_1 the call with one, and its Event check concerns an argument that may not be
// there. CHECKSTG is in the same position with its Pointer check, but names no variant.
constexpr BuiltinCounts NoneOrOne{0, 1, 5069};
// Every argument may be left out, so a bare call is within the counts and a fourth argument is the
// first to be reported, with 5076. The users are DAYS, DAYSTODATE, SECS, SECSTODATE and VALIDDATE,
// whose results are fixed by the row and do not vary with the count.
constexpr BuiltinCounts NoneToThree{0, 3, 5076};
// The range starts at 0 and has kAnyCount as its upper end, so there is no count to report and the
// message stays 0. IAND, IEOR, IOR and NOT_BUILTIN use it. A rule that must reject some count
// cannot reuse this set with a message of 0; MAX and MIN, which stop at 64, spell out their own
// set with 5053 in the row.
constexpr BuiltinCounts AnyCount{0, kAnyCount, 0};
// Rules whose count message is not the one of their count set.
constexpr BuiltinCounts TwoBy5023{2, 2, 5023};
// Same bounds as Three with a different message; PLIEBCDIC is its one user. Replacing it by Three
// would accept the same calls but report 5061 in place of 5023.
constexpr BuiltinCounts ThreeBy5023{3, 3, 5023};

// The numbers of the three reasons serve as case labels in the conversion to text further down, so
// they must be constant expressions and must differ from one another; two equal ones would not
// compile there. This one marks a row that holds no rule but names its base id in mapsTo: the row
// of BINARY_3 carries just BINARY and this reason, with no counts or result.
constexpr BuiltinNoRule kVariant{1};
// Marks ids from EXPF to WLOW that are known but have nothing to check or compute. Such a row has
// neither mapsTo nor delegate, so it leads to no other rule. To give one of them a rule, replace
// the reason by a name, folder, unit, counts and result, as the CDS row has, or by a delegate, as
// in ACOSF; leaving the reason in place would still describe the id as having no rule.
constexpr BuiltinNoRule kLaterSet{2};
// Used by the CHECKSTG_0 row alone. It is kept apart from kVariant because that row has no mapsTo:
// CHECKSTG itself accepts zero or one argument under its own id, so there is no base id to be
// followed from here.
constexpr BuiltinNoRule kUnnamedCheckstg{3};

// The position of a row is its id, since lookup indexes this array directly: row 0 is ABS, row 2
// is ADD. A new id needs its row at the matching place. Designators must keep the order in which
// the fields are declared, or the row does not compile, and a field left out takes its default. A
// row with result Own gives the number of its step in own, and no other result goes with one; HIGH
// and LOW share a step, as do MAX and MIN. CENTRELEFT borrows the rule of CENTERLEFT through
// ruleOf, and ACOSF hands over to ACOS through delegate.
constexpr BuiltinRule kRules[] = {
    // ---- ABS to EMPTY
    {.id = B::ABS, .name = "ABS", .unit = "Abs", .counts = One, .result = R::Abs, .arithmetic = true},
    {.id = B::ACOS, .name = "ACOS", .unit = "Acos", .counts = One, .result = R::FloatReal, .arithmetic = true, .real = true},
    {.id = B::ADD, .name = "ADD", .unit = "Add", .counts = ThreeOrFour, .result = R::Own, .variant = B::ADD_4, .own = s::Add},
    {.id = B::ADDR, .name = "ADDR", .unit = "Addr", .counts = One, .result = R::Pointer, .context = ctxAddr},
    {.id = B::ALL, .name = "ALL", .unit = "All", .counts = One, .result = R::Own, .own = s::All},
    {.id = B::ALLOCATION, .name = "ALLOCATION", .unit = "Allocation", .counts = One, .result = R::FixedBin15},
    {.id = B::ANY, .name = "ANY", .unit = "Any", .counts = One, .result = R::BitUnknown},
    {.id = B::ASIN, .name = "ASIN", .unit = "Asin", .counts = One, .result = R::FloatReal, .arithmetic = true, .real = true},
    {.id = B::ATAN, .name = "ATAN", .unit = "Atan", .counts = OneOrTwo, .result = R::Own, .variant = B::ATAN_2, .own = s::Atan},
    {.id = B::ATAND, .name = "ATAND", .unit = "Atand", .counts = OneOrTwo, .result = R::Own, .variant = B::ATAND_2, .own = s::Atand},
    {.id = B::ATANH, .name = "ATANH", .unit = "Atanh", .counts = One, .result = R::FloatOf, .arithmetic = true},
    {.id = B::BINARY, .name = "BINARY", .unit = "Binary", .counts = OneToThree, .result = R::Own, .variant = B::BINARY_2, .variant3 = B::BINARY_3, .own = s::Binary},
    {.id = B::BIT, .name = "BIT", .unit = "Bit", .counts = OneOrTwo, .result = R::Own, .variant = B::BIT_2, .own = s::Bit},
    {.id = B::BOOL, .name = "BOOL", .unit = "Bool", .counts = Three, .result = R::Own, .own = s::Bool},
    {.id = B::CEIL, .name = "CEIL", .unit = "Ceil", .counts = One, .result = R::Integral, .arithmetic = true, .real = true},
    {.id = B::CHAR, .name = "CHAR", .unit = "Char", .counts = OneOrTwo, .result = R::Own, .variant = B::CHAR_2, .own = s::Character},
    {.id = B::COMPLETION, .name = "COMPLETION", .unit = "Completion", .counts = One, .result = R::Bit, .length = 1,
     .check = {{.test = C::Event, .warning = true, .message = 5062}}},
    {.id = B::COMPLEX, .name = "COMPLEX", .unit = "Complex", .counts = Two, .result = R::Own, .own = s::Complex},
    {.id = B::CONJG, .name = "CONJG", .unit = "Conjg", .counts = One, .result = R::Conjugate, .arithmetic = true},
    {.id = B::COS, .name = "COS", .unit = "Cos", .counts = One, .result = R::FloatOf, .arithmetic = true},
    {.id = B::COSD, .name = "COSD", .unit = "Cosd", .counts = One, .result = R::RealFloatOf, .arithmetic = true, .real = true},
    {.id = B::COSH, .name = "COSH", .unit = "Cosh", .counts = One, .result = R::FloatOf, .arithmetic = true},
    {.id = B::COUNT, .name = "COUNT", .unit = "Count", .counts = One, .result = R::FixedBin15,
     .check = {{.test = C::File, .message = 5063}}},
    {.id = B::CURRENTSTORAGE, .name = "CURRENTSTORAGE", .unit = "CurrentStorage", .counts = One, .result = R::FixedBin31},
    {.id = B::DATAFIELD, .name = "DATAFIELD", .unit = "Datafield", .counts = None, .result = R::CharUnknown},
    {.id = B::DATE, .name = "DATE", .unit = "Date", .counts = None, .result = R::Char, .length = 6},
    {.id = B::DECIMAL, .name = "DECIMAL", .unit = "Decimal", .counts = OneToThree, .result = R::Own, .variant = B::DECIMAL_2, .variant3 = B::DECIMAL_3, .own = s::Decimal},
    {.id = B::DIM, .name = "DIM", .unit = "Dim", .counts = OneOrTwo, .result = R::Own, .own = s::Dimension},
    {.id = B::DIVIDE, .name = "DIVIDE", .unit = "Divide", .counts = ThreeOrFour, .result = R::Own, .variant = B::DIVIDE_4, .own = s::Divide},
    {.id = B::EMPTY, .name = "EMPTY", .unit = "Empty", .counts = None, .result = R::Area},

    // ---- ERF to PLIRETV
    {.id = B::ERF, .name = "ERF", .unit = "Erf", .counts = One, .result = R::RealFloatOf, .arithmetic = true, .real = true},
    {.id = B::ERFC, .name = "ERFC", .unit = "Erfc", .counts = One, .result = R::RealFloatOf, .arithmetic = true, .real = true},
    {.id = B::EXP, .name = "EXP", .unit = "Exp", .counts = One, .result = R::FloatOf, .arithmetic = true},
    {.id = B::FIXED, .name = "FIXED", .unit = "Fixed", .counts = OneToThree, .result = R::Own, .variant = B::FIXED_2, .variant3 = B::FIXED_3, .own = s::Fixed},
    {.id = B::FLOAT, .name = "FLOAT", .unit = "Float", .counts = OneOrTwo, .result = R::Own, .variant = B::FLOAT_2, .own = s::Float},
    {.id = B::FLOOR, .name = "FLOOR", .unit = "Floor", .counts = One, .result = R::Integral, .arithmetic = true, .real = true},
    {.id = B::HBOUND, .name = "HBOUND", .unit = "HBound", .counts = OneOrTwo, .result = R::Own, .own = s::HBound,
     .byDialect = true, .dos60 = Two, .others = {1, kAnyCount, 5026}},
    {.id = B::HIGH, .name = "HIGH", .unit = "High", .counts = One, .result = R::Own, .own = s::HighLow},
    {.id = B::IMAG, .name = "IMAG", .unit = "Imag", .counts = One, .result = R::RealPart, .arithmetic = true},
    {.id = B::INDEX, .name = "INDEX", .unit = "Index", .counts = TwoOrThree, .result = R::Own, .own = s::Index,
     .byDialect = true, .dos60 = Two, .others = {2, kAnyCount, 5034}},
    {.id = B::LBOUND, .name = "LBOUND", .unit = "LBound", .counts = OneOrTwo, .result = R::Own, .own = s::LBound,
     .byDialect = true, .dos60 = Two, .others = {1, kAnyCount, 5026}},
    {.id = B::LENGTH, .name = "LENGTH", .unit = "Length", .counts = One, .result = R::Own, .own = s::Length},
    {.id = B::LINENO, .name = "LINENO", .unit = "Lineno", .counts = One, .result = R::FixedBin15,
     .check = {{.test = C::File, .named = false, .message = 5063}}},
    {.id = B::LOG, .name = "LOG", .unit = "Log", .counts = One, .result = R::FloatOf, .arithmetic = true,
     .domain = D::NegativeUnnamed, .domainMessage = 5064},
    {.id = B::LOG2, .name = "LOG2", .unit = "Log2", .counts = One, .result = R::RealFloatOf, .arithmetic = true, .real = true,
     .domain = D::NotPositive, .domainMessage = 5065},
    {.id = B::LOG10, .name = "LOG10", .unit = "Log10", .counts = One, .result = R::RealFloatOf, .arithmetic = true, .real = true,
     .domain = D::NotPositive, .domainMessage = 5065},
    {.id = B::LOW, .name = "LOW", .unit = "Low", .counts = One, .result = R::Own, .own = s::HighLow},
    {.id = B::MAX, .name = "MAX", .unit = "Max", .counts = {0, 64, 5053, false}, .result = R::Own, .own = s::MaxMin},
    {.id = B::MIN, .name = "MIN", .unit = "Min", .counts = {0, 64, 5053, false}, .result = R::Own, .own = s::MaxMin},
    {.id = B::MOD, .name = "MOD", .unit = "Mod", .counts = Two, .result = R::Own, .own = s::Mod},
    {.id = B::MULTIPLY, .name = "MULTIPLY", .unit = "Multiply", .counts = ThreeOrFour, .result = R::Own, .variant = B::MULTIPLY_4, .own = s::Multiply},
    {.id = B::_NULL, .name = "_NULL", .unit = "Null", .counts = None, .result = R::Pointer},
    {.id = B::OFFSET, .name = "OFFSET", .unit = "Offset", .counts = TwoBy5023, .result = R::Offset},
    {.id = B::ONCHAR, .name = "ONCHAR", .unit = "Onchar", .counts = None, .result = R::Char, .length = 1},
    {.id = B::ONCODE, .name = "ONCODE", .unit = "Oncode", .counts = None, .result = R::FixedBin15},
    {.id = B::ONCOUNT, .name = "ONCOUNT", .unit = "Oncount", .counts = None, .result = R::FixedBin15},
    {.id = B::ONFILE, .name = "ONFILE", .unit = "Onfile", .counts = None, .result = R::CharUnknown},
    {.id = B::ONKEY, .name = "ONKEY", .unit = "Onkey", .counts = None, .result = R::CharUnknown},
    {.id = B::ONLOC, .name = "ONLOC", .unit = "Onloc", .counts = None, .result = R::CharUnknown},
    {.id = B::ONSOURCE, .name = "ONSOURCE", .unit = "Onsource", .counts = None, .result = R::CharUnknown},
    {.id = B::PLIRETV, .name = "PLIRETV", .unit = "Pliretv", .counts = None, .result = R::FixedBin15},

    // ---- POINTER to VERIFY
    {.id = B::POINTER, .name = "POINTER", .unit = "Pointer", .counts = Two, .result = R::Pointer,
     .check = {{.test = C::Offset, .named = false, .message = 5066}, {.test = C::Area, .argument = 2, .named = false, .message = 5067}}},
    {.id = B::POLY, .name = "POLY", .unit = "Poly", .counts = Two, .result = R::FloatArith},
    {.id = B::PRECISION, .name = "PRECISION", .unit = "Precision", .counts = TwoOrThree, .result = R::Own, .variant = B::PRECISION_3, .own = s::Precision},
    {.id = B::PRIORITY, .name = "PRIORITY", .unit = "Priority", .counts = One, .result = R::FixedBin15,
     .check = {{.test = C::Task, .named = false, .message = 5068}}},
    {.id = B::PROD, .name = "PROD", .unit = "Prod", .counts = One, .result = R::FixedArith},
    {.id = B::REAL, .name = "REAL", .unit = "Real", .counts = One, .result = R::RealPart, .arithmetic = true},
    {.id = B::REPEAT, .name = "REPEAT", .unit = "Repeat", .counts = Two, .result = R::Own, .own = s::Repeat},
    {.id = B::ROUND, .name = "ROUND", .unit = "Round", .counts = Two, .result = R::Own, .own = s::Round},
    {.id = B::SAMEKEY, .name = "SAMEKEY", .unit = "Samekey", .counts = One, .result = R::Bit, .length = 1,
     .check = {{.test = C::File, .message = 5063}}},
    {.id = B::SIGN, .name = "SIGN", .unit = "Sign", .counts = One, .result = R::FixedBin15, .arithmetic = true, .real = true},
    {.id = B::SIN, .name = "SIN", .unit = "Sin", .counts = One, .result = R::FloatOf, .arithmetic = true},
    {.id = B::SIND, .name = "SIND", .unit = "Sind", .counts = One, .result = R::RealFloatOf, .arithmetic = true, .real = true},
    {.id = B::SINH, .name = "SINH", .unit = "Sinh", .counts = One, .result = R::FloatOf, .arithmetic = true},
    {.id = B::SQRT, .name = "SQRT", .unit = "Sqrt", .counts = One, .result = R::FloatOf, .arithmetic = true,
     .domain = D::Negative, .domainMessage = 5070},
    {.id = B::STATUS, .name = "STATUS", .unit = "Status", .counts = NoneOrOne, .result = R::Own,
     .check = {{.test = C::Event, .message = 5062}}, .variant = B::STATUS_1, .own = s::Status},
    {.id = B::STORAGE, .name = "STORAGE", .unit = "Storage", .counts = One, .result = R::FixedBin31},
    {.id = B::STRING, .name = "STRING", .unit = "String", .counts = One, .result = R::Own, .own = s::StringOf},
    {.id = B::SUBSTR, .name = "SUBSTR", .unit = "Substr", .counts = TwoOrThree, .result = R::Own, .own = s::Substr},
    {.id = B::SUM, .name = "SUM", .unit = "Sum", .counts = One, .result = R::Operand},
    {.id = B::TAN, .name = "TAN", .unit = "Tan", .counts = One, .result = R::FloatOf, .arithmetic = true},
    {.id = B::TAND, .name = "TAND", .unit = "Tand", .counts = One, .result = R::RealFloatOf, .arithmetic = true, .real = true},
    {.id = B::TANH, .name = "TANH", .unit = "Tanh", .counts = One, .result = R::FloatOf, .arithmetic = true},
    {.id = B::TIME, .name = "TIME", .unit = "Time", .counts = None, .result = R::Char, .length = 9},
    {.id = B::TRANSLATE, .name = "TRANSLATE", .unit = "Translate", .counts = TwoOrThree, .result = R::Own, .variant = B::TRANSLATE_3, .own = s::Translate},
    {.id = B::TRUNC, .name = "TRUNC", .unit = "Trunc", .counts = One, .result = R::Integral, .arithmetic = true, .real = true},
    {.id = B::UNSPEC, .name = "UNSPEC", .unit = "Unspec", .counts = One, .result = R::BitUnknown},
    {.id = B::VERIFY, .name = "VERIFY", .unit = "Verify", .counts = TwoOrThree, .result = R::Own, .own = s::Verify,
     .byDialect = true, .dos60 = Two, .others = {2, kAnyCount, 5034}},

    // ---- Variant ids
    {.id = B::ADD_4, .mapsTo = B::ADD, .noRule = kVariant},
    {.id = B::ATAN_2, .mapsTo = B::ATAN, .noRule = kVariant},
    {.id = B::ATAND_2, .mapsTo = B::ATAND, .noRule = kVariant},
    {.id = B::BINARY_2, .mapsTo = B::BINARY, .noRule = kVariant},
    {.id = B::BINARY_3, .mapsTo = B::BINARY, .noRule = kVariant},
    {.id = B::BIT_2, .mapsTo = B::BIT, .noRule = kVariant},
    {.id = B::CHAR_2, .mapsTo = B::CHAR, .noRule = kVariant},
    {.id = B::DECIMAL_2, .mapsTo = B::DECIMAL, .noRule = kVariant},
    {.id = B::DECIMAL_3, .mapsTo = B::DECIMAL, .noRule = kVariant},
    {.id = B::DIVIDE_4, .mapsTo = B::DIVIDE, .noRule = kVariant},
    {.id = B::FIXED_2, .mapsTo = B::FIXED, .noRule = kVariant},
    {.id = B::FIXED_3, .mapsTo = B::FIXED, .noRule = kVariant},
    {.id = B::FLOAT_2, .mapsTo = B::FLOAT, .noRule = kVariant},
    {.id = B::MULTIPLY_4, .mapsTo = B::MULTIPLY, .noRule = kVariant},
    {.id = B::PRECISION_3, .mapsTo = B::PRECISION, .noRule = kVariant},
    {.id = B::PRIORITY_0, .mapsTo = B::PRIORITY, .noRule = kVariant},
    {.id = B::STATUS_1, .mapsTo = B::STATUS, .noRule = kVariant},
    {.id = B::SUBSTR_3, .mapsTo = B::SUBSTR, .noRule = kVariant},
    {.id = B::TRANSLATE_3, .mapsTo = B::TRANSLATE, .noRule = kVariant},

    // ---- ADDRDATA to OFFSETVALUE: counts and a fixed result
    {.id = B::ADDRDATA, .name = "ADDRDATA", .folder = VA, .unit = "Addrdata", .counts = One, .result = R::Pointer},
    {.id = B::ALLOCATE, .name = "ALLOCATE", .folder = VA, .unit = "Allocate", .counts = One, .result = R::Pointer,
     .domain = D::Negative, .domainMessage = 5070},
    {.id = B::AUTOMATIC, .name = "AUTOMATIC", .folder = VA, .unit = "Automatic", .counts = One, .result = R::Pointer,
     .domain = D::Negative, .domainMessage = 5070},
    {.id = B::AVAILABLEAREA, .name = "AVAILABLEAREA", .folder = VA, .unit = "Availablearea", .counts = One, .result = R::FixedBin0},
    {.id = B::BINARYVALUE, .name = "BINARYVALUE", .folder = VA, .unit = "Binaryvalue", .counts = One, .result = R::Pointer},
    {.id = B::BITLOCATION, .name = "BITLOCATION", .folder = VA, .unit = "Bitlocation", .counts = One, .result = R::FixedBin0},
    {.id = B::BYTE, .name = "BYTE", .folder = VA, .unit = "Byte", .counts = One, .result = R::Char, .length = 1},
    {.id = B::CENTERLEFT, .name = "CENTERLEFT", .folder = VA, .unit = "Centerleft", .counts = TwoOrThree, .result = R::CharUnknown},
    {.id = B::CENTRELEFT, .name = "CENTERLEFT", .folder = VA, .unit = "Centerleft", .ruleOf = B::CENTERLEFT},
    {.id = B::CENTERRIGHT, .name = "CENTERRIGHT", .folder = VA, .unit = "Centerright", .counts = TwoOrThree, .result = R::CharUnknown},
    {.id = B::CENTRERIGHT, .name = "CENTERRIGHT", .folder = VA, .unit = "Centerright", .ruleOf = B::CENTERRIGHT},
    {.id = B::CHARGRAPHIC, .name = "CHARGRAPHIC", .folder = VA, .unit = "Chargraphic", .counts = OneOrTwo, .result = R::CharUnknown},
    {.id = B::COLLATE, .name = "COLLATE", .folder = VA, .unit = "Collate", .counts = None, .result = R::Char, .length = 256},
    {.id = B::COMPARE, .name = "COMPARE", .folder = VA, .unit = "Compare", .counts = Three, .result = R::FixedBin0},
    {.id = B::COPY, .name = "COPY", .folder = VA, .unit = "Copy", .counts = Two, .result = R::CharUnknown},
    {.id = B::COTAN, .name = "COTAN", .folder = VA, .unit = "Cotan", .counts = One, .result = R::NoDataType},
    {.id = B::COTAND, .name = "COTAND", .folder = VA, .unit = "Cotand", .counts = One, .result = R::NoDataType},
    {.id = B::CURRENTSIZE, .name = "CURRENTSIZE", .folder = VA, .unit = "Currentsize", .counts = One, .result = R::FixedBin0},
    {.id = B::DATETIME, .name = "DATETIME", .folder = VA, .unit = "Datetime", .counts = NoneOrOne, .result = R::CharUnknown},
    {.id = B::DAYS, .name = "DAYS", .folder = VA, .unit = "Days", .counts = NoneToThree, .result = R::FixedBin0},
    {.id = B::DAYSTODATE, .name = "DAYSTODATE", .folder = VA, .unit = "Daystodate", .counts = NoneToThree, .result = R::CharUnknown},
    {.id = B::DAYSTOSECS, .name = "DAYSTOSECS", .folder = VA, .unit = "Daystosecs", .counts = One, .result = R::FloatBin53},
    {.id = B::EDIT, .name = "EDIT", .folder = VA, .unit = "Edit", .counts = Two, .result = R::CharUnknown},
    {.id = B::ENDFILE, .name = "ENDFILE", .folder = VA, .unit = "Endfile", .counts = One, .result = R::Bit, .length = 1},
    {.id = B::ENTRYADDR, .name = "ENTRYADDR", .folder = VA, .unit = "Entryaddr", .counts = One, .result = R::Pointer, .context = ctxEntryAddr},
    {.id = B::EPSILON, .name = "EPSILON", .folder = VA, .unit = "Epsilon", .counts = One, .result = R::NoDataType},
    {.id = B::EXPONENT, .name = "EXPONENT", .folder = VA, .unit = "Exponent", .counts = One, .result = R::FixedBin0},
    {.id = B::FILEDDINT, .name = "FILEDDINT", .folder = VA, .unit = "Fileddint", .counts = Two, .result = R::FixedBin31},
    {.id = B::FILEDDTEST, .name = "FILEDDTEST", .folder = VA, .unit = "Fileddtest", .counts = Two, .result = R::FixedBin31},
    {.id = B::FILEDDWORD, .name = "FILEDDWORD", .folder = VA, .unit = "Fileddword", .counts = Two, .result = R::CharUnknown},
    {.id = B::FILEID, .name = "FILEID", .folder = VA, .unit = "Fileid", .counts = One, .result = R::FixedBin31},
    {.id = B::FILEOPEN, .name = "FILEOPEN", .folder = VA, .unit = "Fileopen", .counts = One, .result = R::Bit, .length = 1},
    {.id = B::FILEREAD, .name = "FILEREAD", .folder = VA, .unit = "Fileread", .counts = Three, .result = R::FixedBin0},
    {.id = B::FILEWRITE, .name = "FILEWRITE", .folder = VA, .unit = "Filewrite", .counts = Three, .result = R::FixedBin0},
    {.id = B::GAMMA, .name = "GAMMA", .folder = VA, .unit = "Gamma", .counts = One, .result = R::NoDataType},
    {.id = B::GRAPHIC, .name = "GRAPHIC", .folder = VA, .unit = "Graphic", .counts = One, .result = R::NoDataType},
    {.id = B::HANDLE, .name = "HANDLE", .folder = VA, .unit = "Handle", .counts = One, .result = R::NoDataType},
    {.id = B::HEX, .name = "HEX", .folder = VA, .unit = "Hex", .counts = OneOrTwo, .result = R::CharUnknown},
    {.id = B::HEXIMAGE, .name = "HEXIMAGE", .folder = VA, .unit = "Heximage", .counts = TwoOrThree, .result = R::CharUnknown},
    {.id = B::HUGE, .name = "HUGE", .folder = VA, .unit = "Huge", .counts = One, .result = R::NoDataType},
    {.id = B::IAND, .name = "IAND", .folder = VA, .unit = "Iand", .counts = AnyCount, .result = R::FixedBin0},
    {.id = B::IEOR, .name = "IEOR", .folder = VA, .unit = "Ieor", .counts = AnyCount, .result = R::FixedBin0},
    {.id = B::INOT, .name = "INOT", .folder = VA, .unit = "Inot", .counts = One, .result = R::FixedBin0},
    {.id = B::IOR, .name = "IOR", .folder = VA, .unit = "Ior", .counts = AnyCount, .result = R::FixedBin0},
    {.id = B::ISLL, .name = "ISLL", .folder = VA, .unit = "Isll", .counts = Two, .result = R::FixedBin0},
    {.id = B::ISRL, .name = "ISRL", .folder = VA, .unit = "Isrl", .counts = Two, .result = R::FixedBin0},
    {.id = B::LEFT, .name = "LEFT", .folder = VA, .unit = "Left", .counts = TwoOrThree, .result = R::CharUnknown},
    {.id = B::LOCATION, .name = "LOCATION", .folder = VA, .unit = "Location", .counts = One, .result = R::FixedBin0},
    {.id = B::LOGGAMMA, .name = "LOGGAMMA", .folder = VA, .unit = "Loggamma", .counts = One, .result = R::NoDataType},
    {.id = B::LOWER2, .name = "LOWER2", .folder = VA, .unit = "Lower2", .counts = Two, .result = R::FixedBin0},
    {.id = B::MAXEXP, .name = "MAXEXP", .folder = VA, .unit = "Maxexp", .counts = One, .result = R::FixedBin0},
    {.id = B::MAXLENGTH, .name = "MAXLENGTH", .folder = VA, .unit = "Maxlength", .counts = One, .result = R::FixedBin0},
    {.id = B::MINEXP, .name = "MINEXP", .folder = VA, .unit = "Minexp", .counts = One, .result = R::FixedBin0},
    {.id = B::MPSTR, .name = "MPSTR", .folder = VA, .unit = "Mpstr", .counts = TwoOrThree, .result = R::CharUnknown},
    {.id = B::OFFSETADD, .name = "OFFSETADD", .folder = VA, .unit = "Offsetadd", .counts = Two, .result = R::FixedBin0},
    {.id = B::OFFSETDIFF, .name = "OFFSETDIFF", .folder = VA, .unit = "Offsetdiff", .counts = Two, .result = R::FixedBin0},
    {.id = B::OFFSETSUBTRACT, .name = "OFFSETSUBTRACT", .folder = VA, .unit = "Offsetsubtract", .counts = Two, .result = R::FixedBin0},
    {.id = B::OFFSETVALUE, .name = "OFFSETVALUE", .folder = VA, .unit = "Offsetvalue", .counts = One, .result = R::Offset},

    // ---- OMITTED to SCALE
    {.id = B::OMITTED, .name = "OMITTED", .folder = VA, .unit = "Omitted", .counts = One, .result = R::Bit, .length = 1},
    {.id = B::ONCONDCOND, .name = "ONCONDCOND", .folder = VA, .unit = "Oncondcond", .counts = None, .result = R::CharUnknown},
    {.id = B::ONCONDID, .name = "ONCONDID", .folder = VA, .unit = "Oncondid", .counts = None, .result = R::FixedBin0},
    {.id = B::ONGSOURCE, .name = "ONGSOURCE", .folder = VA, .unit = "Ongsource", .counts = None, .result = R::GraphicUnknown},
    {.id = B::ONSUBCODE, .name = "ONSUBCODE", .folder = VA, .unit = "Onsubcode", .counts = None, .result = R::FixedBin0},
    {.id = B::ORDINALNAME, .name = "ORDINALNAME", .folder = VA, .unit = "Ordinalname", .counts = One, .result = R::CharUnknown},
    {.id = B::ORDINALPRED, .name = "ORDINALPRED", .folder = VA, .unit = "Ordinalpred", .counts = One, .result = R::NoDataType},
    {.id = B::ORDINALSUCC, .name = "ORDINALSUCC", .folder = VA, .unit = "Ordinalsucc", .counts = One, .result = R::NoDataType},
    {.id = B::PACKAGENAME, .name = "PACKAGENAME", .folder = VA, .unit = "Packagename", .counts = None, .result = R::CharUnknown},
    {.id = B::PAGENO, .name = "PAGENO", .folder = VA, .unit = "Pageno", .counts = One, .result = R::FixedBin0},
    {.id = B::PLACES, .name = "PLACES", .folder = VA, .unit = "Places", .counts = One, .result = R::FixedBin0},
    {.id = B::PLIASCII, .name = "PLIASCII", .folder = VA, .unit = "Pliascii", .counts = Three, .result = R::NoDataType},
    {.id = B::PLIEBCDIC, .name = "PLIEBCDIC", .folder = VA, .unit = "Pliebcdic", .counts = ThreeBy5023, .result = R::NoDataType},
    {.id = B::POINTERADD, .name = "POINTERADD", .folder = VA, .unit = "Pointeradd", .counts = TwoBy5023, .result = R::Pointer},
    {.id = B::POINTERDIFF, .name = "POINTERDIFF", .folder = VA, .unit = "Pointerdiff", .counts = Two, .result = R::FixedBin0},
    {.id = B::POINTERSUBTRACT, .name = "POINTERSUBTRACT", .folder = VA, .unit = "Pointersubtract", .counts = Two, .result = R::Pointer},
    {.id = B::POINTERVALUE, .name = "POINTERVALUE", .folder = VA, .unit = "Pointervalue", .counts = One, .result = R::Pointer},
    {.id = B::PRED, .name = "PRED", .folder = VA, .unit = "Pred", .counts = One, .result = R::NoDataType},
    {.id = B::PRESENT, .name = "PRESENT", .folder = VA, .unit = "Present", .counts = One, .result = R::Bit, .length = 1},
    {.id = B::PROCEDURENAME, .name = "PROCEDURENAME", .folder = VA, .unit = "Procedurename", .counts = None, .result = R::CharUnknown},
    {.id = B::PUTENV, .name = "PUTENV", .folder = VA, .unit = "Putenv", .counts = One, .result = R::NoDataType},
    {.id = B::RADIX, .name = "RADIX", .folder = VA, .unit = "Radix", .counts = One, .result = R::FixedBin0},
    {.id = B::RAISE2, .name = "RAISE2", .folder = VA, .unit = "Raise2", .counts = Two, .result = R::FixedBin0},
    {.id = B::RANDOM, .name = "RANDOM", .folder = VA, .unit = "Random", .counts = NoneOrOne, .result = R::FloatBin53},
    {.id = B::RANK, .name = "RANK", .folder = VA, .unit = "Rank", .counts = One, .result = R::NoDataType},
    {.id = B::REM, .name = "REM", .folder = VA, .unit = "Rem", .counts = TwoBy5023, .result = R::Own, .own = s::Rem},
    {.id = B::REPATTERN, .name = "REPATTERN", .folder = VA, .unit = "Repattern", .counts = ThreeOrFour, .result = R::CharUnknown},
    {.id = B::REVERSE, .name = "REVERSE", .folder = VA, .unit = "Reverse", .counts = One, .result = R::CharUnknown},
    {.id = B::RIGHT, .name = "RIGHT", .folder = VA, .unit = "Right", .counts = TwoOrThree, .result = R::CharUnknown},
    {.id = B::SCALE, .name = "SCALE", .folder = VA, .unit = "Scale", .counts = TwoBy5023, .result = R::NoDataType},

    // ---- SEARCH to Y4YEAR
    {.id = B::SEARCH, .name = "SEARCH", .folder = VA, .unit = "Search", .counts = TwoOrThree, .result = R::NoDataType},
    {.id = B::SEARCHR, .name = "SEARCHR", .folder = VA, .unit = "Searchr", .counts = TwoOrThree, .result = R::NoDataType},
    {.id = B::SECS, .name = "SECS", .folder = VA, .unit = "Secs", .counts = NoneToThree, .result = R::FloatBin53},
    {.id = B::SECSTODATE, .name = "SECSTODATE", .folder = VA, .unit = "Secstodate", .counts = NoneToThree, .result = R::CharUnknown},
    {.id = B::SECSTODAYS, .name = "SECSTODAYS", .folder = VA, .unit = "Secstodays", .counts = One, .result = R::FixedBin0},
    {.id = B::SERIALIZE4, .name = "SERIALIZE4", .folder = VA, .unit = "Serialize4", .counts = Three, .result = R::FixedBin31},
    {.id = B::SIGNED, .name = "SIGNED", .folder = VA, .unit = "Signed", .counts = OneToThree, .result = R::FixedBin0},
    {.id = B::_SIZE, .name = "_SIZE", .folder = VA, .unit = "Size", .counts = One, .result = R::FixedBin0},
    {.id = B::SOURCEFILE, .name = "SOURCEFILE", .folder = VA, .unit = "Sourcefile", .counts = None, .result = R::CharUnknown},
    {.id = B::SOURCELINE, .name = "SOURCELINE", .folder = VA, .unit = "Sourceline", .counts = None, .result = R::FixedBin0},
    {.id = B::SQRTF, .name = "SQRTF", .folder = VA, .unit = "Sqrtf", .counts = One, .result = R::NoDataType},
    {.id = B::SUBTRACT, .name = "SUBTRACT", .folder = VA, .unit = "Subtract", .counts = ThreeOrFour, .result = R::NoDataType},
    {.id = B::SUCC, .name = "SUCC", .folder = VA, .unit = "Succ", .counts = One, .result = R::NoDataType},
    {.id = B::SYSNULL, .name = "SYSNULL", .folder = VA, .unit = "Sysnull", .counts = None, .result = R::Pointer},
    {.id = B::SYSTEM, .name = "SYSTEM", .folder = VA, .unit = "System", .counts = One, .result = R::FixedBin0},
    {.id = B::TALLY, .name = "TALLY", .folder = VA, .unit = "Tally", .counts = Two, .result = R::FixedBin0},
    {.id = B::THREADID, .name = "THREADID", .folder = VA, .unit = "Threadid", .counts = None, .result = R::FixedBin0},
    {.id = B::TINY, .name = "TINY", .folder = VA, .unit = "Tiny", .counts = One, .result = R::NoDataType},
    {.id = B::TRIM, .name = "TRIM", .folder = VA, .unit = "Trim", .counts = OneToThree, .result = R::CharUnknown},
    {.id = B::TYPE, .name = "TYPE", .folder = VA, .unit = "Type", .counts = One, .result = R::NoDataType},
    {.id = B::UNSIGNED, .name = "UNSIGNED", .folder = VA, .unit = "Unsigned", .counts = OneToThree, .result = R::FixedBin0},
    {.id = B::VALID, .name = "VALID", .folder = VA, .unit = "Valid", .counts = One, .result = R::Bit, .length = 1},
    {.id = B::VALIDDATE, .name = "VALIDDATE", .folder = VA, .unit = "Validdate", .counts = NoneToThree, .result = R::Bit, .length = 1},
    {.id = B::VARGLIST, .name = "VARGLIST", .folder = VA, .unit = "Varglist", .counts = None, .result = R::NoDataType},
    {.id = B::VARGSIZE, .name = "VARGSIZE", .folder = VA, .unit = "Vargsize", .counts = One, .result = R::NoDataType},
    {.id = B::VERIFYR, .name = "VERIFYR", .folder = VA, .unit = "Verifyr", .counts = TwoOrThree, .result = R::FixedBin0},
    {.id = B::WEEKDAY, .name = "WEEKDAY", .folder = VA, .unit = "Weekday", .counts = NoneOrOne, .result = R::FixedBin0},
    {.id = B::Y4DATE, .name = "Y4DATE", .folder = VA, .unit = "Y4date", .counts = OneOrTwo, .result = R::NoDataType},
    {.id = B::Y4JULIAN, .name = "Y4JULIAN", .folder = VA, .unit = "Y4julian", .counts = OneOrTwo, .result = R::NoDataType},
    {.id = B::Y4YEAR, .name = "Y4YEAR", .folder = VA, .unit = "Y4year", .counts = OneOrTwo, .result = R::Char, .length = 4},

    // ---- The later set: four forms that hand the call to an older rule,
    // two pointer checks and three fixed results; the rest have no rule.
    {.id = B::ACOSF, .name = "ACOSF", .folder = VA32, .unit = "Builtins3.2", .delegate = B::ACOS},
    {.id = B::ALLOCSIZE, .name = "ALLOCSIZE", .folder = VA32, .unit = "Builtins3.2", .counts = One, .result = R::FixedBin31,
     .check = {{.test = C::Pointer, .stripped = true, .warning = true, .message = 5108}}},
    {.id = B::ASINF, .name = "ASINF", .folder = VA32, .unit = "Builtins3.2", .delegate = B::ASIN},
    {.id = B::ATANF, .name = "ATANF", .folder = VA32, .unit = "Builtins3.2", .delegate = B::ATAN},
    {.id = B::CDS, .name = "CDS", .folder = VA32, .unit = "Builtins3.2", .counts = Three, .result = R::FixedBin31},
    {.id = B::CHARVAL, .name = "CHARVAL", .folder = VA32, .unit = "Builtins3.2", .counts = One, .result = R::Char, .length = 1},
    {.id = B::CHECKSTG, .name = "CHECKSTG", .folder = VA32, .unit = "Builtins3.2", .counts = NoneOrOne, .result = R::Bit1Shared,
     .check = {{.test = C::Pointer, .stripped = true, .warning = true, .message = 5108}}},
    {.id = B::CHECKSTG_0, .noRule = kUnnamedCheckstg},
    {.id = B::COSF, .name = "COSF", .folder = VA32, .unit = "Builtins3.2", .delegate = B::COS},
    {.id = B::CS, .name = "CS", .folder = VA32, .unit = "Builtins3.2", .counts = Three, .result = R::FixedBin31},
    {.id = B::EXPF, .noRule = kLaterSet},
    {.id = B::FILESEEK, .noRule = kLaterSet},
    {.id = B::FILETELL, .noRule = kLaterSet},
    {.id = B::GETENV, .noRule = kLaterSet},
    {.id = B::ISIGNED, .noRule = kLaterSet},
    {.id = B::ISMAIN, .noRule = kLaterSet},
    {.id = B::IUNSIGNED, .noRule = kLaterSet},
    {.id = B::LOGF, .noRule = kLaterSet},
    {.id = B::LOG10F, .noRule = kLaterSet},
    {.id = B::LOWERCASE, .noRule = kLaterSet},
    {.id = B::ONWCHAR, .noRule = kLaterSet},
    {.id = B::ONWSOURCE, .noRule = kLaterSet},
    {.id = B::SINF, .noRule = kLaterSet},
    {.id = B::TANF, .noRule = kLaterSet},
    {.id = B::UNALLOCATED, .noRule = kLaterSet},
    {.id = B::UPPERCASE, .noRule = kLaterSet},
    {.id = B::WCHARVAL, .noRule = kLaterSet},
    {.id = B::WHIGH, .noRule = kLaterSet},
    {.id = B::WIDECHAR, .noRule = kLaterSet},
    {.id = B::WLOW, .noRule = kLaterSet},

    // ---- A name that is no builtin: typed, never reported.
    {.id = B::NOT_BUILTIN, .name = "NOT_BUILTIN", .unit = "Not_builtin", .counts = AnyCount, .result = R::Own, .own = s::NotBuiltin},
};

// Stops the build when an id is added without a row, or a row without an id, provided NOT_BUILTIN
// stays the last id. It compares numbers of rows and not their order: two rows swapped still pass,
// and each id would then get the rule of the other. Keep the rows in id order by hand, also when
// the ids are regrouped.
static_assert(std::size(kRules) == B::NOT_BUILTIN + 1, "one row per builtin id");

}  // namespace

// Turns the reason into text, or into a null pointer when there is none, so one value answers both
// whether a row lacks a rule and why. In a condition the result works as a test: a non-null text
// means there is no rule here. The texts are string literals, which live as long as the program
// and must not be freed or changed by the caller.
BuiltinNoRule::operator const char*() const {
    // Compares the stored number and not the object, so a copy of a reason taken out of a row
    // gives the same text as the constant it was made from.
    switch (reason) {
    // Reached for the nineteen rows from ADD_4 to TRANSLATE_3, which all name a base id. For
    // ATAN_2 the row gives ATAN in mapsTo, and the counts, result and step are those of the ATAN
    // row. Code that looks up a variant id and wants its rule has to look up that second id too.
    case kVariant.reason: return "a variant id: mapped to its base id before dispatch";
    // The number 5104 occurs in this text and in no row or count set of the table, so nothing here
    // keeps the two in step: if the message number changes, the text has to be edited by hand.
    case kLaterSet.reason: return "a builtin of the later set without a typing rule: typed by the default (5104)";
    // Answers for CHECKSTG_0, whose row has no name, and which no variant field in the table
    // mentions. The call without arguments belongs to the CHECKSTG row, whose counts begin at 0.
    // If a rule ever names this id as a variant, give its row a mapsTo and the variant reason,
    // since this text would no longer hold.
    case kUnnamedCheckstg.reason: return "a second CHECKSTG id that no name gives and no rule stores";
    // A number other than the three reasons ends here and reads as no reason at all. A fourth
    // reason therefore needs a case of its own above; without one, rows that use it would look as
    // if they had a rule.
    default: return nullptr;
    }
}

// Runs the step whose number is held in at, by indexing kBuiltinSteps. The number is not checked
// here, so it has to be a valid position in that array, and the numbers in builtin_step_numbers,
// such as s::Add, must agree with the order of its entries: moving an entry without its number
// would run another builtin's step. Nothing is returned, so whatever a step works out has to reach
// the caller through run.
void BuiltinStepRef::operator()(BuiltinRun& run) const { kBuiltinSteps[at](run); }

// Gives other files access to the table, which is local to this one. The pointer refers to a
// constant row that exists for the whole run, so callers may keep it but do not own it. The row
// comes back as it stands, with no redirection followed: for ADD_4 it is the variant row with
// mapsTo set to ADD, for CENTRELEFT the row with ruleOf, for ACOSF the one with delegate. A caller
// that needs counts or a result must follow those fields itself.
const BuiltinRule* BuiltinRuleOf(int id) {
    // Both ends are tested, so -1 and NOT_BUILTIN + 1 give null while NOT_BUILTIN still gives the
    // last row. The size is cast to int to keep the comparison signed; without the cast a mixed
    // comparison would turn id into an unsigned value, and it would be correct just because
    // negative ids have already left. Callers have to be ready for null.
    if (id < 0 || id >= int(std::size(kRules))) return nullptr;
    // Constant-time access that relies on the row order: the id stored in the row is not compared
    // with the one asked for. An id of 2 yields the third row, ADD, whatever that row's id field
    // says.
    return &kRules[id];
}
