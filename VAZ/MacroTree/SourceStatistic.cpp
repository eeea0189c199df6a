/*
 * Keeps one heap-allocated line counter record per file key in a single global map that owns the
 * records. Asking for a record creates map and record on demand, while finding one creates
 * nothing. Starting a run goes through the free, so references handed out earlier end there.
 */
#include "VAZ/MacroTree/SourceStatistic.h"

SourceStatisticMap* PliSrcStat = nullptr;
unsigned SourceStatisticGeneration = 0;

SourceStatisticMap* StartSourceStatistics() {
    FreeSourceStatistics();
    return PliSrcStat = new SourceStatisticMap(CompareUnsigneds, GetKeyFromUnsigned);
}

void FreeSourceStatistics() {
    // Counted before the null check, so the generation grows even with no map to free: the first
    // start takes it from 0 to 1.
    ++SourceStatisticGeneration;
    if (!PliSrcStat) return;
    SourceStatisticMap::Iterator it(*PliSrcStat);
    while (auto* entry = it.Next()) delete entry->value;
    delete PliSrcStat;
    PliSrcStat = nullptr;
}

sourceStatistic& SourceStatisticOf(unsigned fileKey) {
    if (!PliSrcStat) StartSourceStatistics();
    sourceStatistic*& record = PliSrcStat->ValueAt(fileKey);
    if (!record) record = new sourceStatistic;
    return *record;
}

const sourceStatistic* FindSourceStatistic(unsigned fileKey) {
    if (!PliSrcStat) return nullptr;
    auto* entry = PliSrcStat->Find(fileKey);
    return entry ? entry->value : nullptr;
}
