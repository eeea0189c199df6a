#pragma once
// The differences the meaning oracle (GenEquivalenceSupport.h) knows of.

#include <vector>

// `program` is a fixture's path below the source tree, a table row's name
// GeneratedPrograms); `what` says in one line what differs. `writer` is
// one of kGenWriters' names.
struct KnownDifference {
    const char* writer;
    const char* program;
    const char* what;
};

// The programs whose preprocessor statements (%INCLUDE, %DECLARE, ...) the
// layout-keeping writer writes expanded: it writes what the preprocessor
// made, so an include member's text stands in place of its %INCLUDE and a
// %-variable's value in place of its name. Their meaning must still agree;
// any other program whose output loses preprocessor statements fails. The
// multi-file and include-keeping writers, which copy as it does, may expand
// these programs only.
struct DocumentedExpansion {
    const char* program;
    const char* reason;
};

inline const std::vector<DocumentedExpansion> kDocumentedExpansions = {
    {"samples/PAYROLL.pli", "the member EMPREC and the %-variable LIMIT"},
    {"tests/fixtures/PliParse/plain.pli", "its %-statements"},
    {"tests/fixtures/host/corpus/INCLUDES.pli", "the members CUSTREC and CUSTIO"},
    {"tests/fixtures/host/corpus/MACROS.pli", "the %-variable TABLE_SIZE"},
    {"tests/fixtures/host/preprocess/groups.pli", "%IF and %DO groups"},
    {"tests/fixtures/host/preprocess/macros.pli", "%-variables and members"},
    {"tests/fixtures/host/preprocess/procedures.pli", "%-procedures"},
    {"tests/fixtures/host/preprocess/procloop.pli", "a %-procedure's loop"},
    {"tests/fixtures/host/preprocess/procnote.pli", "a %-procedure's NOTE"},
    {"tests/fixtures/host/verify/layout/BILLING.pli", "the member COMMON, found beside the program"},
    {"tests/fixtures/host/verify/layout/sub/x.pli", "its member"},
    {"shape INCLUDEGAP", "the member MEM"},
    {"shape INCLUDELINE", "the member MEM"},
    {"shape INCLUDEAROUND", "the member MEM"},
    {"shape INCLUDEBEHIND", "the member MEM"},
    {"shape INCLUDESEQ", "the member MEM"},
    {"shape CARRIAGEWIDEMEMBER", "the member MEM"},
    {"shape CARRIAGE72MEMBER", "the member MEM"},
    {"shape INCLUDELIST", "the members MEM and MEM2"},
    {"shape MEMBERCOMMENTS", "the members MEM and MEM2"},
    {"shape INCLUDENEIGHBOURS", "the members MEM and MEM2"},
    {"shape INCLUDEAFTERINCLUDE", "the members MEM and MEM2"},
    {"shape INCLUDEAFTERSKIP", "the members MEM and MEM2"},
    {"shape MEMBERNESTED", "the members MEM and MEM2"},
    {"shape MEMBERSEQEND", "the member MEM"},
    {"shape MEMBERPROCESS", "the member MEM"},
    {"shape MARGINONE", "the member MEM"},
    {"shape MEMBERBLANKS", "the member MEM"},
};

// KNOWN DIFFERENCES: faults of the writers not mended yet, one entry per
// program and writer, removed when it is mended (the test fails on an
// entry whose difference is gone). "seed N" is the program the
// generator makes from seed N (GeneratedPrograms).
inline const std::vector<KnownDifference> kKnownDifferences = {
};
