#pragma once
// The option reader shared by PUT and GET: options in any order, each word
// once, one transmission mode (LIST, DATA, EDIT, ALL, FLOW, SNAP), STRING
// instead of the file options. Without FILE and STRING the statement reads
// SYSIN or writes SYSPRINT, a file reference the reader makes itself.
#include "PliParse/Export.h"
#include "PliParse/OptionSet.h"
#include "VAZ/Common/Lex.h"

#include <optional>
#include <vector>

class CNode;
class CSequence;
class CpliPutGet;
class PliParser;

// Option numbers: positions in StreamOptionWords.
enum StreamOption : int {
    soALL, soCOPY, soDATA, soEDIT, soFILE, soFLOW, soLINE, soLIST, soPAGE, soSKIP, soSNAP, soSTRING,
    kStreamOptionCount
};

PLIPARSE_API extern const char16_t* const StreamOptionWords[kStreamOptionCount];
// Symmetric: the modes exclude each other, STRING excludes the file options.
PLIPARSE_API extern const _int256_ StreamOptionConflicts[kStreamOptionCount];

enum class StreamStatement { Put, Get };

struct EditPair {
    CSequence* data;
    CSequence* format;
};

// What the options of one statement gave. Whether an option counts as given
// is the option set's word (a conflicting option is parsed and held here but
// not given); a repeated option holds what its last occurrence wrote.
struct StreamOptions {
    // Expressions; the data lists of LIST and DATA; COPY's file, made when
    // COPY names none; FILE's reference, or the standard file made when
    // neither FILE nor STRING is given (then defaultFile is set).
    CNode* argument[kStreamOptionCount] = {};
    KeyLex key[kStreamOptionCount];  // the option words as written
    std::vector<EditPair> pairs;     // EDIT's data and format lists, in order
    bool defaultFile = false;
    lex end;  // the ";" that ended the options
};

// The options after PUT or GET up to the ";". Empty after a message when
// an argument fails or the options do not end with ";" (LINE and PAGE end
// the options of GET, COPY those of PUT).
PLIPARSE_API std::optional<StreamOptions> EatStreamOptions(PliParser& parser, OptionSet& set,
                                                           StreamStatement statement);

// Takes SKIP, PAGE and LINE from a statement of a group made of one PUT or
// GET of several EDIT pairs that is not the group's first: they act once,
// before the first item.
PLIPARSE_API void DropPositioning(CpliPutGet& statement);

// Copies the options both statements share into `node`: the mode with its
// list or operand, SKIP, FILE (given or standard) and STRING.
PLIPARSE_API void FillPutGet(CpliPutGet* node, const OptionSet& set, const StreamOptions& options);
