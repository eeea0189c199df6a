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

// KNOWN DIFFERENCES: faults of the writers not mended yet, one entry per
// program and writer, removed when it is mended (the test fails on an
// entry whose difference is gone). "Generated seed N" is the program the
// generator makes from seed N (GeneratedPrograms).
inline const std::vector<KnownDifference> kKnownDifferences = {
    // The layout-keeping writer writes the members of EXEC SQL INCLUDE and
    // keeps the statement too: every member is declared twice.
    {"layout", "samples/ONLINE.pli", "EXEC SQL INCLUDE kept beside its expanded members (5073, 5008)"},
    // The multi-file writer: an OPEN or CLOSE of several files keeps the
    // first file only.
    {"multi-file", "samples/BILLING.pli", "CLOSE FILE (ORDERS_IN), FILE (INVOICES) written CLOSE FILE (ORDERS_IN)"},
    {"multi-file", "tests/fixtures/decisions/DISPATCH.pli", "CLOSE of two files keeps the first"},
    {"multi-file", "tests/fixtures/host/corpus/RECIO.pli", "OPEN of two files keeps the first"},
    {"multi-file", "tests/fixtures/host/parse/STATEMENTS.pli", "OPEN of two files keeps the first"},
    {"multi-file", "shape OPTIONORDER", "OPEN of two files keeps the first"},
    {"multi-file", "plain row OPEN of several files", "OPEN of two files keeps the first"},
    {"multi-file", "plain row CLOSE of several files", "CLOSE of three files keeps the first"},
    {"multi-file", "layout analysis row 2", "OPEN of two files keeps the first"},
};
