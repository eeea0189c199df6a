#pragma once
// The option reader shared by the record I/O statements READ, WRITE,
// REWRITE, LOCATE, DELETE and UNLOCK: options in any order, each statement
// accepting its own subset, some pairs excluding each other, FILE required.
#include "PliParse/Export.h"
#include "PliParse/OptionSet.h"
#include "VAZ/Common/Lex.h"

#include <optional>

class CpliExpr;
class PliParser;

// Option numbers: positions in RecordOptionWords.
enum RecordOption : int {
    roEVENT, roFILE, roFROM, roIGNORE, roINTO, roKEY, roKEYFROM, roKEYTO, roNOLOCK, roSET,
    kRecordOptionCount
};

PLIPARSE_API extern const char16_t* const RecordOptionWords[kRecordOptionCount];

// What the options of one statement gave. An option is present when its
// argument is held here, whether or not the option set accepted it (a
// duplicate or conflicting option still counts; the last one wins).
struct RecordOptions {
    CpliExpr* argument[kRecordOptionCount] = {};
    KeyLex key[kRecordOptionCount];  // the option words as written
    bool nolock = false;
    lex end;  // the ";" that ended the options

    bool Has(RecordOption option) const { return argument[option] != nullptr; }
};

// The options after the keyword of statement `name` up to its ";", checked
// against `accepted` (option numbers) and, through `options`, for
// duplicates and conflicts. Empty after a message when the options do not
// end with ";", when FILE is missing, or when an argument fails.
PLIPARSE_API std::optional<RecordOptions> EatRecordOptions(PliParser& parser, OptionSet& options,
                                                           const _int256_& accepted, const char* name,
                                                           const lex& keyword);
