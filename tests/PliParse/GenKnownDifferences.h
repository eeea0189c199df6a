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
// any other program whose output loses preprocessor statements fails.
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
};

// KNOWN DIFFERENCES: faults of the writers not mended yet, one entry per
// program and writer, removed when it is mended (the test fails on an
// entry whose difference is gone). "seed N" is the program the
// generator makes from seed N (GeneratedPrograms).
inline const std::vector<KnownDifference> kKnownDifferences = {
    // The layout-keeping writer writes the members of EXEC SQL INCLUDE and
    // keeps the statement too: every member is declared twice.
    {"layout", "samples/ONLINE.pli", "EXEC SQL INCLUDE kept beside its expanded members (5073, 5008)"},
    // %-text: a statement copied from the source keeps the name of a
    // %-variable the preprocessor replaced, and the %DECLARE is not written.
    {"layout", "samples/PAYROLL.pli", "LIMIT written for its value 40; LIMIT then declared implicitly (5822)"},
    {"layout", "tests/fixtures/host/corpus/MACROS.pli", "TABLE_SIZE written for its value 12 (5822)"},
    // A copied part of an IF, DO or WHEN loses its parentheses; an INIT
    // item with iteration factors grows a pair of parentheses each pass.
    {"layout", "seed 1", "DO WHILE ((K - K) * 2 < 0) loses its inner parentheses; INIT((8)(1)' ') grows"},
    {"layout", "seed 2", "DO I = 81 TO (1 * 1) * 80 loses its parentheses; INIT(((2)) '0'B) grows"},
    {"layout", "seed 3", "IF (K - J) + (N * N) ^= N loses its parentheses"},
    {"layout", "seed 4", "DO WHILE ((81 + N) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 5", "DO WHILE ((I - 1) * 2 < 0) loses its inner parentheses; INIT(((2)) '0'B) grows"},
    {"layout", "seed 6", "DO WHILE ((81 + N) * 2 < 0) loses its inner parentheses; INIT((8)(1)' ') grows"},
    {"layout", "seed 7", "INIT((8)(1)' ') grows a pair of parentheses each pass"},
    {"layout", "seed 8", "IF (10 * 0) * 10B ^= 0 written IF  10 * 0  * 10  ^= 0 (parentheses and radix letter lost)"},
    {"layout", "seed 9", "DO I = 81 TO (I + I) * 80 loses its parentheses"},
    {"layout", "seed 10", "DO WHILE ((K - K) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 11", "DO WHILE ((N * 0) * 2 < 0) loses its inner parentheses; INIT(((2)) '0'B) grows"},
    {"layout", "seed 12", "DO WHILE ((K - K) * 2 < 0) loses its inner parentheses; INIT((8)(1)' ') grows"},
    // The layout engine under the multi-file writer moves a label behind its
    // comment onto an IF whose line is filled to the right margin: the line
    // overflows, and the condition loses its THEN or is cut (as item 2 of
    // the layout-keeping writer).
    {"multi-file", "seed 2", "L1: IF C = 'C1'X THEN on a filled line written IF C = C = 'C1'X THEN (5579, 5691, 5704)"},
    {"multi-file", "seed 4", "filled IF line loses its THEN"},
    {"multi-file", "seed 5", "filled IF line cut: THEN lost, the group left open (5579, 5743)"},
    {"multi-file", "seed 6", "filled IF line loses its THEN"},
    {"multi-file", "seed 8", "filled IF line cut: THEN lost, the group left open (5579, 5743)"},
    {"multi-file", "seed 9", "filled IF line cut inside its condition (5579, 5691, 5704)"},
    {"multi-file", "seed 10", "filled IF line loses its THEN"},
    {"multi-file", "seed 11", "filled IF line cut inside its condition (5579, 5691)"},
    {"multi-file", "seed 12", "filled IF line cut after its comparison operator (5579)"},
};
