#pragma once
// The differences the meaning oracle (GenEquivalenceSupport.h) knows of.

#include <vector>

// `program` is a fixture's path below the source tree, a table row's name
// or a generated program's seed ("seed N", GenEquivalenceTest's
// GeneratedPrograms); `what` says in one line what differs. `writer` is
// one of kGenWriters' names.
struct KnownDifference {
    const char* writer;
    const char* program;
    const char* what;
};

// KNOWN DIFFERENCES: faults of the writers not mended yet, one entry per
// program and writer, removed when it is mended (the test fails on an
// entry whose difference is gone). "Generated seed N" is the program the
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
    {"layout", "seed 1", "DO WHILE ((I - 1) * 2 < 0) written DO WHILE ( I - 1 * 2 < 0); INIT((8)(1)' ') grows"},
    {"layout", "seed 2", "DO I = 81 TO (1 * 1) * 80 loses its parentheses; INIT(((2)) '0'B) grows"},
    {"layout", "seed 3", "DO WHILE ((81 + N) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 4", "DO WHILE ((81 + N) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 5", "IF (1 + K) + 81 > J loses its parentheses"},
    {"layout", "seed 6", "DO WHILE ((81 + N) * 2 < 0) loses its inner parentheses; INIT((8)(1)' ') grows"},
    {"layout", "seed 7", "DO WHILE ((K - K) * 2 < 0) loses its inner parentheses; INIT((8)(1)' ') grows"},
    {"layout", "seed 8", "DO WHILE ((I - 1) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 9", "DO I = 81 TO (I + I) * 80 loses its parentheses"},
    {"layout", "seed 10", "DO WHILE ((K - K) * 2 < 0) loses its inner parentheses"},
    {"layout", "seed 11", "IF (1 + K) + 81 > J loses its parentheses; INIT(((2)) '0'B) grows"},
    {"layout", "seed 12", "IF (1 + K) + 81 > J loses its parentheses; INIT((8)(1)' ') grows"},
    // The multi-file writer: an OPEN or CLOSE of several files keeps the
    // first file only; an IF whose line is filled to the right margin after
    // a label with a comment loses its THEN or repeats its condition.
    {"multi-file", "samples/BILLING.pli", "CLOSE FILE (ORDERS_IN), FILE (INVOICES) written CLOSE FILE (ORDERS_IN)"},
    {"multi-file", "tests/fixtures/decisions/DISPATCH.pli", "CLOSE of two files keeps the first"},
    {"multi-file", "tests/fixtures/host/corpus/RECIO.pli", "OPEN of two files keeps the first"},
    {"multi-file", "tests/fixtures/host/parse/STATEMENTS.pli", "OPEN of two files keeps the first"},
    {"multi-file", "shape OPTIONORDER", "OPEN of two files keeps the first"},
    {"multi-file", "plain row OPEN of several files", "OPEN of two files keeps the first"},
    {"multi-file", "plain row CLOSE of several files", "CLOSE of three files keeps the first"},
    {"multi-file", "layout analysis row 2", "OPEN of two files keeps the first"},
    {"multi-file", "seed 2", "L1: IF C = 'C1'X THEN (line filled to the margin) written IF C = C = 'C1'X THEN"},
    {"multi-file", "seed 4", "filled IF line loses its THEN"},
    {"multi-file", "seed 5", "filled IF line loses its THEN"},
    {"multi-file", "seed 6", "filled IF line loses its THEN"},
    {"multi-file", "seed 7", "filled IF line loses its THEN"},
    {"multi-file", "seed 8", "filled IF line loses its THEN"},
    {"multi-file", "seed 9", "filled IF line cut inside its condition (5579, 5690, 5691)"},
    {"multi-file", "seed 10", "filled IF line loses its THEN"},
};
