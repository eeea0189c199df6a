#pragma once
// The records of one verified source, as plain data: what the repository
// writes, and what a verify worker process hands its parent as text.
#include "repository/Export.h"

#include <string>
#include <string_view>
#include <vector>

class ERD;

struct RecordAttr {
    std::string name;
    std::string value;
    int type = 0;  // 0 text, 1 integer, 3 boolean
};

struct RecordMetric {
    std::string name;
    double value = 0;
};

struct RecordEntity {
    std::string kind;
    std::string name;
    std::vector<RecordAttr> attrs;  // in order of appending; a later value of a name wins
    std::vector<RecordMetric> metrics;
};

struct RecordRelation {
    std::string fromKind, fromName, toKind, toName, relation;
};

struct ProgramRecords {
    std::string source;  // the source entity name the records belong to
    std::vector<RecordEntity> entities;
    std::vector<RecordRelation> relations;
};

// The store's content. A relation text that is not five fields is left out
// and counted in `malformed` (when given).
REPOSITORY_API ProgramRecords RecordsFromErd(const ERD& store, const std::string& source, int* malformed = nullptr);

// One record a line, fields separated by tabs, tabs, newlines and
// backslashes escaped. Decode rejects anything it did not write.
REPOSITORY_API std::string EncodeRecords(const ProgramRecords& records);
REPOSITORY_API bool DecodeRecords(std::string_view text, ProgramRecords& records, std::string& error);
