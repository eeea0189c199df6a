#pragma once
// The project's change history "ZUR.mdb": an SQLite file in the project
// folder holding the table tabLog (Id, Operation, ObjType, ObjName,
// Parameter), created from a list of fields in the small table language
// below. Rows are written and read with bound parameters only.
// Replaying accepts only the editor's own entries: a file from elsewhere
// whose rows hold other operations, relations or attributes is refused as
// a whole, with the row at fault named.
#include "controls/decisioneditor/core/Export.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
class ObjectModel;
class FrontEnd;

namespace decisions {

inline constexpr const char* kHistoryFile = "ZUR.mdb";
inline constexpr const char* kHistoryTable = "tabLog";
inline constexpr const char* kHistoryFields =
    "Id,Long,4,AutoIncr|Operation,Text,220|ObjType,Text,220|ObjName,Text,220|Parameter,Text,220";

// The table language: fields "NAME[,TYPE[,SIZE[,ATTR...]]]" joined by "|",
// indexes "NAME[/FLAG...],FIELD..." joined by "|"; empty entries skipped.
struct FieldSpec {
    std::string name;
    int type = 0;          // the engine's field type code; 0 none or unknown
    bool hasType = false;  // a type word was given
    std::optional<long long> size;
    int attributes = 0;    // sum of the attribute words' values
    bool allowZeroLength = false;  // Text and Memo
};
struct IndexSpec {
    std::string name;
    bool primary = false, unique = false, required = false, ignoreNulls = false;
    std::vector<std::string> fields;
};
struct TableSpec {
    std::vector<FieldSpec> fields;
    std::vector<IndexSpec> indexes;
};
// Type words ("Long", "Text", "Date/Time", ...) compared with blanks
// removed and case ignored; 0 for any other word.
ZVDECISIONCORE_API int FieldTypeFromName(const std::string& word);
// Attribute words by their first three letters ("Aut" 16, "Des" 1, ...).
ZVDECISIONCORE_API int FieldAttributesFromName(const std::string& word);
// False with `error` when an entry is malformed (a size that is no number).
ZVDECISIONCORE_API bool ParseTableSpec(const std::string& fields, const std::string& indexes, TableSpec& spec,
                                       std::string& error);
// The SQL that creates the table (identifiers quoted).
ZVDECISIONCORE_API std::string CreateTableSql(const std::string& table, const TableSpec& spec);

// One row of tabLog.
struct HistoryRow {
    long long id = 0;
    std::string operation, type, name;
    std::optional<std::string> parameter;  // null for "Added"
};

class ZVDECISIONCORE_API History {
public:
    // Opens the history at `path`, creating the file and its table when
    // missing; null with `error` when it cannot be opened or created, or the
    // file is no history (no tabLog of the right fields).
    static std::unique_ptr<History> Open(const std::string& path, std::string& error);
    // The path of the current project's history, "Projects/NAME/ZUR.mdb"
    // in the workspace folder; nullopt when no project is open or the path
    // would lead out of the workspace folder.
    static std::optional<std::string> PathOf(FrontEnd& frontEnd);
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Appends redo entries in one transaction; false with `error` on a
    // failure (then nothing is appended).
    bool Append(const std::vector<std::string>& entries, std::string& error);
    std::vector<HistoryRow> Rows() const;
    bool Clear(std::string& error);

    // The rows to replay, checked: nullopt with `error` naming the first
    // row that is not one of the editor's own entries.
    std::optional<std::vector<HistoryRow>> ReplayableRows(std::string& error) const;
    // Applies checked rows to the repository in Id order, each step with
    // repository failures skipped; returns how many steps took effect.
    static int Replay(ObjectModel& objects, const std::vector<HistoryRow>& rows);
    // The rows whose change the repository does not show yet: of the rows
    // on one link or one attribute only the last counts, and it is kept when
    // its effect is missing (an object not there, a link missing or still
    // there, an attribute of another value). Replaying them offers nothing
    // the lists already show.
    static std::vector<HistoryRow> Outstanding(const ObjectModel& objects, const std::vector<HistoryRow>& rows);

private:
    explicit History(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

// Checks one row against the editor's vocabulary; empty when it is one.
ZVDECISIONCORE_API std::string CheckHistoryRow(const HistoryRow& row);

}  // namespace decisions
