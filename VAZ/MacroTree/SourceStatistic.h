#pragma once
// Per-file line statistics, filled by the preprocessor while it reads lines
// and written by the repository export as the attributes "SourceLinesNum",
// "CommentLinesNum" and "BlankLinesNum".
#include "VAZ/Common/Export.h"
#include "VAZ/Common/LHMap.h"

struct VAZ_API sourceStatistic {
    unsigned sourceLines = 0;
    unsigned commentLines = 0;
    unsigned blankLines = 0;
};

using SourceStatisticMap = LHMap<unsigned, sourceStatistic*, DefaultStdAllocator>;

// Keyed by the file's index in the file table (file number - 1); null until
// the first run starts. A file without an entry has no statistics.
extern VAZ_API SourceStatisticMap* PliSrcStat;

// Grows each time the records are freed: a record's address kept together
// with the generation it was found in stays good while that is current.
extern VAZ_API unsigned SourceStatisticGeneration;

// Starts the statistics of a new run: the previous map and its records are
// freed and an empty map takes their place.
VAZ_API SourceStatisticMap* StartSourceStatistics();
// Frees the map and its records; PliSrcStat becomes null.
VAZ_API void FreeSourceStatistics();
// The record of a file, made zeroed the first time it is asked for (a map is
// started when there is none).
VAZ_API sourceStatistic& SourceStatisticOf(unsigned fileKey);
// The record of a file, or null when it has none.
VAZ_API const sourceStatistic* FindSourceStatistic(unsigned fileKey);
