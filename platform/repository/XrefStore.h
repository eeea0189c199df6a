#pragma once
// How a source's cross-reference records are stored: one compact record per
// owner (a source, or a rules run "SOURCE:MODE") in ZvtXrefRecords. A verify
// writes thousands of them a source; a row each was most of its write.
// Workspaces before that kept a row per record in ZvtXref* tables: they are
// read as they are, and moved into the records when opened for writing.
#include "repository/Records.h"
#include "repository/Sqlite.h"

#include <string>
#include <string_view>
#include <vector>

namespace repository_sql {

// The stored form of `xref` as the rows held it: an attribute set twice once,
// at its first place with its last value; the files by number. DbError when
// two entities share an id or two files a number (the rows refused both).
std::string EncodeXrefRecords(const XrefRecords& xref);

// The same form of `xref` exactly as it is, for handing the records over
// (DecodeXrefRecords gives every record back), written into `room`: the
// caller keeps the room from record to record, and it is only grown.
std::string_view PackXrefRecords(const XrefRecords& xref, std::string& room);

// A stored form (as PackXrefRecords or EncodeXrefRecords make it) packed by
// zstd behind a mark of its own, into `room` as above; every reader of a
// stored form reads both.
std::string_view PackedXrefRecords(std::string_view plain, std::string& room);

// Where a form comes from: a workspace's record (written by
// EncodeXrefRecords: every entity id, attribute of an entity and file number
// once, every relation with its tag) or a worker's hand-over
// (PackXrefRecords: an attribute may come twice, the writer keeps its last
// value, and the writer's encoding names the other faults).
enum class XrefOrigin { Stored, HandedOver };

// The records of a stored form, plain or packed; DbError naming `owner` when it is damaged
// (cut or followed by more, a list's count beyond what the bytes left can
// hold; in a stored record also an entry no writer makes, refused as it
// decodes: an entity id, an attribute of an entity or a file number twice, a
// relation without a tag).
XrefRecords DecodeXrefRecords(std::string_view stored, const std::string& owner,
                              XrefOrigin origin = XrefOrigin::Stored);

// What a walk over a stored form found: the rows its records used to take,
// and (when asked) whether it is the form EncodeXrefRecords makes, to be
// stored as it is (no entity id twice, no attribute twice, the files by
// number). DbError naming `owner` when it is damaged.
struct XrefShape {
    std::size_t rows = 0;
    bool canonical = false;
};
XrefShape CheckXrefRecords(std::string_view stored, const std::string& owner, bool checkCanonical);

// The shape of `xref` as CheckXrefRecords finds it in the form PackXrefRecords
// makes of it, taken from the lists themselves (a worker sends it with the
// packed form, so its parent need not unpack the form to learn it).
XrefShape ShapeOfXref(const XrefRecords& xref);

// The shape of a stored form handed over by a worker with the shape it
// claims. A packed form claimed canonical has only its frame checked: one
// whole zstd frame, nothing after it, its plain size declared and within
// what a reader unpacks; damage inside the frame is found when the record
// is read. Any other form is walked as CheckXrefRecords walks it. DbError
// naming `owner` when it is damaged.
XrefShape CheckHandedOverXref(std::string_view stored, const std::string& owner, XrefShape claimed);

// How many rows the records of `xref` used to take (the test hook of a
// failing write counts them).
std::size_t XrefRowCount(const XrefRecords& xref);

// Whether an owner's records are read back for `source`: an owner with
// entities or attributes, and the source itself with a module record alone.
bool IsListedXref(const XrefRecords& xref, bool ownRecords);

// The records of `source` by owner (the source's own first, then its rules
// runs' by name), from whichever form the workspace holds.
std::vector<std::pair<std::string, XrefRecords>> ReadSourceXref(sqlite3* db, const std::string& source);

// Moves the rows of a workspace from before the compact records into them
// and drops the row tables; inside the caller's transaction.
void MoveXrefRowsIntoRecords(sqlite3* db);

}  // namespace repository_sql
