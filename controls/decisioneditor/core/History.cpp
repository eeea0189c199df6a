/*
 * Keeps the editor's changes as rows of an SQLite table and plays them back against a repository.
 * Open hands out a connection only once the table is there with its needed columns, building it
 * from the field list through ParseTableSpec and CreateTableSql. Append cuts each entry at its
 * line feeds into columns, and ReplayableRows reads them back and puts each through
 * CheckHistoryRow. Replay and Outstanding index the split parameter without testing its length, so
 * they need rows that have passed that check. Objects are found by type and name, not by id.
 */
#include "controls/decisioneditor/core/History.h"

#include "controls/decisioneditor/core/ChangeLog.h"
#include "controls/decisioneditor/core/DecisionModel.h"

#include "repository/ObjectModel.h"
#include "repository/Sqlite.h"
#include "workspace/FrontEnd.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <unordered_map>
#include <utility>

using repository_sql::DbError;
using repository_sql::Exec;
using repository_sql::Statement;

namespace decisions {

namespace {

// Names stand here without blanks, because the lookup strips blanks from the word before
// comparing; an entry holding a blank could not match.
constexpr std::array<std::pair<const char*, int>, 19> kFieldTypes{{
    {"BigInteger", 16}, {"Binary", 9},   {"Boolean", 1},  {"Byte", 2},       {"Currency", 5},
    {"Date/Time", 8},   {"Decimal", 20}, {"Double", 7},   {"Float", 21},     {"Guid", 15},
    {"Integer", 3},     {"Long", 4},     {"LongBinary", 11}, {"Memo", 12},   {"Numeric", 19},
    {"Single", 6},      {"Text", 10},    {"Time", 22},    {"VarBinary", 17},
}};

// Each key has exactly three letters, as only the first three of a word are compared: "AutoIncr"
// is looked up as "Aut" and gives 16.
constexpr std::array<std::pair<const char*, int>, 7> kFieldAttributes{{
    {"Aut", 16}, {"Des", 1}, {"Fix", 1}, {"Hyp", 32768}, {"Sys", 8192}, {"Upd", 32}, {"Var", 2},
}};

// These repeat values of the two tables above and must change with them. The first two are type
// codes, the last an attribute value, so its 16 has nothing to do with type code 16.
constexpr int kText = 10, kMemo = 12, kAutoIncrement = 16;

// The SQLite column type of an engine field type.
const char* ColumnType(int type) {
    // Each code of kFieldTypes has a case here. A code added there without one falls to the
    // default, and its column is then declared without a type.
    switch (type) {
    case 1: case 2: case 3: case 4: case 16: return "INTEGER";
    case 6: case 7: case 21: return "REAL";
    case 9: case 11: case 17: return "BLOB";
    case 10: case 12: case 15: return "TEXT";
    case 5: case 8: case 19: case 20: case 22: return "NUMERIC";
    default: return "";
    }
}

std::string WithoutBlanks(const std::string& word) {
    std::string out;
    for (char c : word)
        if (c != ' ') out += c;
    return out;
}

// Doubles a quote inside the name, so that a"b becomes "a""b" and cannot end the identifier early.
std::string Quoted(const std::string& identifier) {
    std::string out = "\"";
    for (char c : identifier) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

bool ParseField(const std::string& entry, FieldSpec& field, std::string& error) {
    const auto items = SplitText(entry, ',');
    field.name = items[0];
    // An entry may stop after any item: a bare name leaves hasType false, and a missing size
    // leaves the optional empty rather than 0.
    if (items.size() >= 2) {
        field.hasType = true;
        field.type = FieldTypeFromName(items[1]);
    }
    if (items.size() >= 3) {
        try {
            std::size_t used = 0;
            field.size = std::stoll(items[2], &used);
            // std::stoll stops at the first character that is no digit, so "4x" would pass as 4.
            // Comparing the count used (1) with the length (2) refuses it; the throw lands in the
            // handler below, as do a word without digits and a number out of range.
            if (used != items[2].size()) throw std::invalid_argument("size");
        } catch (const std::exception&) {
            error = "the field " + field.name + " has the size \"" + items[2] + "\", which is no whole number";
            return false;
        }
    }
    for (std::size_t i = 3; i < items.size(); ++i) field.attributes += FieldAttributesFromName(items[i]);
    field.allowZeroLength = field.type == kText || field.type == kMemo;
    return true;
}

// The first comma item carries the name and its flags, the others are the columns:
// "Key/Unique,A,B" gives the name Key, unique set, and the fields A and B. Unknown flags are
// ignored.
IndexSpec ParseIndex(const std::string& entry) {
    const auto items = SplitText(entry, ',');
    const auto head = SplitText(items[0], '/');
    IndexSpec index;
    index.name = head[0];
    for (std::size_t i = 1; i < head.size(); ++i) {
        const std::string flag = WithoutBlanks(head[i]);
        index.primary |= SameText(flag, "Primary");
        index.unique |= SameText(flag, "Unique");
        index.required |= SameText(flag, "Required");
        index.ignoreNulls |= SameText(flag, "IgnoreNulls");
    }
    index.fields.assign(items.begin() + 1, items.end());
    return index;
}

std::vector<std::string> Columns(sqlite3* db, const char* table) {
    Statement info(db, "SELECT name FROM pragma_table_info(?1)");
    info.Bind(std::string(table));
    std::vector<std::string> columns;
    while (info.Step()) columns.push_back(info.Text(0));
    return columns;
}

bool CreateHistoryTable(sqlite3* db, std::string& error) {
    TableSpec spec;
    if (!ParseTableSpec(kHistoryFields, "", spec, error)) return false;
    Exec(db, CreateTableSql(kHistoryTable, spec).c_str());
    return true;
}

// Column order, letter case and further columns do not matter; only a missing needed column makes
// the table unfit.
bool IsHistory(sqlite3* db) {
    const auto columns = Columns(db, kHistoryTable);
    for (const char* needed : {"Id", "Operation", "ObjType", "ObjName", "Parameter"})
        if (std::none_of(columns.begin(), columns.end(), [&](const std::string& c) { return SameText(c, needed); }))
            return false;
    return true;
}

// Null gives 0 but an empty text gives 1, so an absent parameter is told from an empty one; "a\nb"
// gives 2.
std::size_t LineCount(const std::optional<std::string>& text) {
    return text ? std::size_t(std::count(text->begin(), text->end(), '\n')) + 1 : 0;
}

// Id order is the order of writing, which replay depends on: an object must be added before a
// later row links it. Database errors pass to the caller.
std::vector<HistoryRow> ReadRows(sqlite3* db) {
    std::vector<HistoryRow> rows;
    Statement select(db, "SELECT Id, Operation, ObjType, ObjName, Parameter FROM tabLog ORDER BY Id");
    while (select.Step())
        rows.push_back({select.Number(0), select.Text(1), select.Text(2), select.Text(3),
                        select.IsNull(4) ? std::nullopt : std::optional<std::string>(select.Text(4))});
    return rows;
}

// The attributes the editor itself writes.
constexpr std::array<const char*, 3> kAttributes{"Direction", "PortName", "CWID"};

bool IsEditorRelation(const std::string& relation) {
    // The length test demands something after the ten letters of the prefix, so "ResolvesTo" alone
    // is refused.
    return SameText(relation, kResolvedIn) ||
           (relation.size() > 10 && SameText(relation.substr(0, 10), "ResolvesTo"));
}

}  // namespace

int FieldTypeFromName(const std::string& word) {
    const std::string bare = WithoutBlanks(word);
    for (const auto& [name, code] : kFieldTypes)
        if (SameText(bare, name)) return code;
    return 0;
}

int FieldAttributesFromName(const std::string& word) {
    const std::string bare = WithoutBlanks(word);
    if (bare.size() < 3) return 0;
    for (const auto& [prefix, value] : kFieldAttributes)
        if (SameText(bare.substr(0, 3), prefix)) return value;
    return 0;
}

bool ParseTableSpec(const std::string& fields, const std::string& indexes, TableSpec& spec, std::string& error) {
    // Earlier contents of the caller's spec are dropped first. After a failure it holds the fields
    // parsed before the faulty entry.
    spec = {};
    for (const std::string& entry : SplitText(fields, '|')) {
        if (entry.empty()) continue;
        FieldSpec field;
        if (!ParseField(entry, field, error)) return false;
        spec.fields.push_back(std::move(field));
    }
    for (const std::string& entry : SplitText(indexes, '|'))
        if (!entry.empty()) spec.indexes.push_back(ParseIndex(entry));
    return true;
}

std::string CreateTableSql(const std::string& table, const TableSpec& spec) {
    std::string sql = "CREATE TABLE " + Quoted(table) + "(";
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
        const FieldSpec& field = spec.fields[i];
        if (i) sql += ", ";
        sql += Quoted(field.name);
        // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY, so this attribute overrides
        // the field's own type. For the history, "Id,Long,4,AutoIncr" becomes "Id" INTEGER PRIMARY
        // KEY AUTOINCREMENT.
        if (field.attributes & kAutoIncrement) sql += " INTEGER PRIMARY KEY AUTOINCREMENT";
        else if (*ColumnType(field.type)) sql += std::string(" ") + ColumnType(field.type);
    }
    sql += ");";
    for (const IndexSpec& index : spec.indexes) {
        sql += (index.unique || index.primary) ? " CREATE UNIQUE INDEX " : " CREATE INDEX ";
        // Index names share one namespace across an SQLite database, so the table's name is put in
        // front to keep equal index names of two tables apart.
        sql += Quoted(table + "_" + index.name) + " ON " + Quoted(table) + "(";
        for (std::size_t i = 0; i < index.fields.size(); ++i) sql += (i ? ", " : "") + Quoted(index.fields[i]);
        sql += ");";
    }
    return sql;
}

std::unique_ptr<History> History::Open(const std::string& path, std::string& error) {
    std::error_code ec;
    // Must be asked before opening, since SQLITE_OPEN_CREATE can bring the file into being.
    const bool exists = std::filesystem::exists(path, ec);
    if (const std::string fault = repository_sql::WorkspaceFileFault(path); !fault.empty()) {
        error = "The history " + path + " cannot be opened: " + fault;
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = "The history " + path + " cannot be opened: " + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite usually hands back a handle even when opening fails, and it must be closed;
        // closing a null one does nothing. The message is read first because it belongs to the
        // handle.
        sqlite3_close(db);
        return nullptr;
    }
    // From here the object owns the connection, so the early returns below close it through the
    // destructor.
    std::unique_ptr<History> history(new History(db));
    try {
        // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db, 5000);
        // An existing database without the table gets one too; only a table that lacks needed
        // columns is refused.
        if (!exists || Columns(db, kHistoryTable).empty()) {
            if (!CreateHistoryTable(db, error)) return nullptr;
        } else if (!IsHistory(db)) {
            error = "The file " + path + " is no change history: its table " + kHistoryTable + " lacks fields";
            return nullptr;
        }
    } catch (const DbError& e) {
        // sqlite3_open_v2 does not read the contents, so a file that is no database is noticed
        // only at the first query and reported here.
        error = "The history " + path + " cannot be read: " + e.what();
        return nullptr;
    }
    return history;
}

std::optional<std::string> History::PathOf(FrontEnd& frontEnd) {
    ObjectModel* objects = frontEnd.Repository();
    const auto project = objects ? objects->Object(frontEnd.CurrentProjectId()) : std::nullopt;
    if (!project) return std::nullopt;
    return frontEnd.WorkspacePath("Projects/" + project->name + "/" + kHistoryFile);
}

History::~History() { sqlite3_close(db_); }

// Entries are stored unchecked: one without a type or name is written all the same and later makes
// ReplayableRows refuse the whole history.
bool History::Append(const std::vector<std::string>& entries, std::string& error) {
    try {
        // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and
        // not halfway through the inserts. If it fails, no transaction is open and the rollback
        // below is not reached.
        Exec(db_, "BEGIN IMMEDIATE");
        try {
            // The CASE has no ELSE, so a flag of 0 stores NULL, which keeps "no parameter" apart
            // from an empty one.
            Statement insert(db_,
                             "INSERT INTO tabLog(Operation, ObjType, ObjName, Parameter) "
                             "VALUES(?1, ?2, ?3, CASE WHEN ?5 THEN ?4 END)");
            for (const std::string& entry : entries) {
                // Operation, type, name, and the rest with its LFs kept.
                std::array<std::string, 4> parts;
                std::size_t start = 0, part = 0;
                for (; part < 3; ++part) {
                    const std::size_t lf = entry.find('\n', start);
                    parts[part] = entry.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
                    if (lf == std::string::npos) break;
                    start = lf + 1;
                }
                // The loop reaches 3 only when a third line feed was found. "Added\nT\nN" breaks
                // off at part 2 and has no parameter; "Linked\nT\nN\nT2\nN2\nR" leaves "T2\nN2\nR"
                // as the parameter.
                const bool hasParameter = part == 3;
                if (hasParameter) parts[3] = entry.substr(start);
                insert.Bind(parts[0]).Bind(parts[1]).Bind(parts[2]).Bind(parts[3]).Bind(hasParameter ? 1LL : 0LL);
                insert.Run();
            }
            Exec(db_, "COMMIT");
        } catch (...) {
            // Undoes the rows inserted so far for any exception; those other than DbError then
            // travel on to the caller.
            Exec(db_, "ROLLBACK");
            throw;
        }
    } catch (const DbError& e) {
        error = std::string("The changes cannot be written to the history: ") + e.what();
        return false;
    }
    return true;
}

// An empty result can also mean that reading failed; ReplayableRows tells the two apart.
std::vector<HistoryRow> History::Rows() const {
    try {
        return ReadRows(db_);
    } catch (const DbError&) {
        return {};
    }
}

bool History::Clear(std::string& error) {
    try {
        // The table stays, and AUTOINCREMENT does not hand out the deleted ids again, so new rows
        // go on counting upwards.
        Exec(db_, "DELETE FROM tabLog");
    } catch (const DbError& e) {
        error = std::string("The history cannot be cleared: ") + e.what();
        return false;
    }
    return true;
}

std::string CheckHistoryRow(const HistoryRow& row) {
    const auto at = "Row " + std::to_string(row.id) + " of the history: ";
    if (row.type.empty() || row.name.empty()) return at + "it names no object";
    if (SameText(row.operation, kAdded)) return {};
    const bool relation = SameText(row.operation, kLinked) || SameText(row.operation, kUnlinked);
    if (relation) {
        // The three lines are the other object's type, its name and the relation. Replay and
        // ChangeKey index them as parts 0 to 2 on the strength of this count.
        if (LineCount(row.parameter) != 3) return at + "a " + row.operation + " row needs a type, a name and a relation";
        const std::string name = row.parameter->substr(row.parameter->rfind('\n') + 1);
        if (!IsEditorRelation(name)) return at + "the relation \"" + name + "\" is not one the decision editor makes";
        return {};
    }
    if (SameText(row.operation, kAttribute)) {
        if (LineCount(row.parameter) != 2) return at + "an Attribute row needs an attribute and a value";
        const std::string name = row.parameter->substr(0, row.parameter->find('\n'));
        if (std::none_of(kAttributes.begin(), kAttributes.end(), [&](const char* a) { return SameText(name, a); }))
            return at + "the attribute \"" + name + "\" is not one the decision editor sets";
        return {};
    }
    return at + "the operation \"" + row.operation + "\" is not one of Added, Linked, Unlinked and Attribute";
}

std::optional<std::vector<HistoryRow>> History::ReplayableRows(std::string& error) const {
    std::vector<HistoryRow> rows;
    try {
        rows = ReadRows(db_);
    } catch (const DbError& e) {
        error = std::string("The history cannot be read: ") + e.what();
        return std::nullopt;
    }
    // One bad row refuses them all, before anything has been applied.
    for (const HistoryRow& row : rows)
        if (std::string fault = CheckHistoryRow(row); !fault.empty()) {
            error = fault;
            return std::nullopt;
        }
    return rows;
}

int History::Replay(ObjectModel& objects, const std::vector<HistoryRow>& rows) {
    int applied = 0;
    for (const HistoryRow& row : rows) {
        try {
            const auto parts = row.parameter ? SplitText(*row.parameter, '\n') : std::vector<std::string>();
            if (SameText(row.operation, kAdded)) {
                objects.NewObject(row.type, row.name);
            } else if (SameText(row.operation, kAttribute)) {
                const auto object = objects.FindObject(row.type, row.name);
                // A row whose object is not found is passed over and not counted.
                if (!object) continue;
                ObjectEdit edit(object->id);
                // An empty value line means the attribute is to be absent, so it is removed
                // instead of being set to "".
                if (parts[1].empty()) edit.Unset(parts[0]);
                else edit.Set(parts[0], parts[1]);
                objects.Post(edit);
            } else {
                // Whatever is neither Added nor Attribute comes here, and whatever is not Linked
                // is unlinked, so an unchecked operation would remove links. The link runs from
                // the row's own object to the one in the parameter.
                const auto b = objects.FindObject(row.type, row.name), a = objects.FindObject(parts[0], parts[1]);
                const auto relation = b && a ? ResolveNamedRelation(objects.Model(), b->type, parts[2], a->type)
                                             : std::nullopt;
                if (!relation) continue;
                if (SameText(row.operation, kLinked)) objects.Link(b->id, relation->relation, a->id);
                else objects.Unlink(b->id, relation->relation, a->id);
            }
            // Counts the steps that came back without an exception.
            ++applied;
        } catch (const std::exception&) {
            // A step the repository refuses is skipped; the replay goes on.
        }
    }
    return applied;
}

namespace {

// What one row changes (the object; the link or the attribute), letter case
// ignored; and whether the repository shows its effect already.
std::string ChangeKey(const HistoryRow& row, const std::vector<std::string>& parts) {
    std::string key = FoldedText(row.type) + '\n' + FoldedText(row.name);
    if (SameText(row.operation, kAdded)) return key;
    if (SameText(row.operation, kAttribute)) return key + "\nattribute\n" + FoldedText(parts[0]);
    // Linked and Unlinked share the word "link", so a later row of either kind replaces an earlier
    // one on the same pair and relation. An attribute's key likewise leaves out its value.
    return key + "\nlink\n" + FoldedText(parts[0]) + '\n' + FoldedText(parts[1]) + '\n' + FoldedText(parts[2]);
}

bool ShownAlready(const ObjectModel& objects, const HistoryRow& row, const std::vector<std::string>& parts) {
    const auto object = objects.FindObject(row.type, row.name);
    if (SameText(row.operation, kAdded)) return object.has_value();
    if (!object) return false;
    if (SameText(row.operation, kAttribute))
        return objects.Attribute(object->id, parts[0]).value_or("") == parts[1];
    const auto other = objects.FindObject(parts[0], parts[1]);
    const auto relation = other ? ResolveNamedRelation(objects.Model(), object->type, parts[2], other->type) : std::nullopt;
    if (!relation) return false;
    const auto related = objects.Related(object->id, relation->relation);
    const bool linked = std::any_of(related.begin(), related.end(), [&](const ObjectRef& ref) { return ref.id == other->id; });
    // For an Unlinked row the right side is false, so its effect shows when the link is absent.
    return linked == SameText(row.operation, kLinked);
}

}  // namespace

std::vector<HistoryRow> History::Outstanding(const ObjectModel& objects, const std::vector<HistoryRow>& rows) {
    std::unordered_map<std::string, std::size_t> last;
    std::vector<std::vector<std::string>> parts;
    parts.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        parts.push_back(rows[i].parameter ? SplitText(*rows[i].parameter, '\n') : std::vector<std::string>());
        // Later rows overwrite earlier ones, so after this pass the map holds the last index of
        // each key. With Linked at 0 and Unlinked at 2 on one link it holds 2, and row 0 is
        // dropped below. The second pass has to wait for that.
        last[ChangeKey(rows[i], parts.back())] = i;
    }
    std::vector<HistoryRow> outstanding;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (last.at(ChangeKey(rows[i], parts[i])) == i && !ShownAlready(objects, rows[i], parts[i]))
            outstanding.push_back(rows[i]);
    return outstanding;
}

}  // namespace decisions
