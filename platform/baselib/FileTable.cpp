/*
 * Keeps the list of source files, giving each a number on registration, and provides helpers that
 * split and normalise path texts. File numbers start at 1 while operator[] takes an index from 0,
 * so file n sits at index n - 1. Register goes through Append, which assigns the number, and
 * Serialize writes or restores the whole list.
 */
#include "baselib/FileTable.h"

#include "baselib/Check.h"

#include <utility>


// ---------------------------------------------------------------- FileDescr

FileDescr::FileDescr(const String& name, int number, bool flag0, bool flag1, bool flag2, bool flag3)
    : name(name), number(number), flags{flag0, flag1, flag2, flag3} {}

// ---------------------------------------------------------------- CFileTable

CFileTable::CFileTable() = default;
CFileTable::~CFileTable() = default;

namespace {

bool InRange(int index, int count) {
    if (index >= 0 && index < count) return true;
    if (!DoDebug()) _Zv_ASSERT("baselib\\FileTable", __LINE__);
    return false;
}

// Handed out for an index out of range; blanked each time so that a caller
// that writes into it cannot influence the next one.
FileDescr& Scratch() {
    // One object serves all bad indexes, so a reference obtained earlier is blanked by the next
    // bad access.
    static FileDescr scratch;
    scratch = FileDescr();
    return scratch;
}

}  // namespace

FileDescr& CFileTable::operator[](int index) {
    return InRange(index, Count()) ? files_[std::size_t(index)] : Scratch();
}

const FileDescr& CFileTable::operator[](int index) const {
    return InRange(index, Count()) ? files_[std::size_t(index)] : Scratch();
}

int CFileTable::Register(const String& name, const String& kind) {
    FileDescr descr(name, 0);
    descr.kind = kind;
    // Only entityName is normalised; name stays as given, and that is what FindByName compares.
    // Registering the same name twice makes two entries.
    descr.entityName = NormalProjectPath(name);
    return Append(std::move(descr));
}

int CFileTable::Append(FileDescr descr) {
    // Replaces any number the descriptor came with. With two files present the new one becomes 3,
    // which is also the count returned after the push.
    descr.number = Count() + 1;
    files_.push_back(std::move(descr));
    return Count();
}

int CFileTable::FindByName(const String& name) const {
    // Searches from the end, so the latest of several entries with the same name is found.
    for (int i = Count() - 1; i >= 0; --i) {
        if (files_[std::size_t(i)].name == name) return i + 1;
    }
    return -1;
}

String CFileTable::NameOf(int number) const {
    return number >= 1 && number <= Count() ? files_[std::size_t(number - 1)].name : String();
}

// The order of the fields is the stored format, and the same code serves saving and restoring.
void FileDescr::Serialize(ObjectStore& store) {
    store << name << number << flags[0] << flags[1] << flags[2] << flags[3] << kind << entityName;
    store << includeStart << includeStop;
}

namespace {
Persistent* CreateFileTable(ObjectStore&) { return new CFileTable(); }
}  // namespace

// Registration happens as this constant is initialised, without an explicit call.
const int CFileTable::SerialTag = RegisterPersistent("baselib", SerialInfo{"CFileTable", CreateFileTable, 0, 0});

void CFileTable::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    int count = Count();
    // A stored entry is at least its counts and flags.
    store.StreamCount(count, 8);
    if (store.IsRestoring()) {
        files_.clear();
        for (int i = 0; i < count; ++i) files_.emplace_back().Serialize(store);
    } else {
        for (FileDescr& descr : files_) descr.Serialize(store);
    }
}

namespace {
CFileTable theFileTable;
}

CFileTable* FileTable = &theFileTable;

// ---------------------------------------------------------------- CSplitedSpec

CSplitedSpec::CSplitedSpec(const String& spec, char separator) {
    int slash = -1;
    for (int i = spec.len() - 1; i >= 0; --i) {
        if (spec[i] == char16_t(static_cast<unsigned char>(separator))) {
            slash = i;
            break;
        }
    }
    // The path keeps its separator: "a/b.tar.gz" split at '/' gives "a/", "b.tar" and ".gz".
    // Without a separator slash is -1, so the path is empty and the file part starts at 0.
    path_ = spec.Substr(0, slash + 1);
    String file = spec.Substr(slash + 1);
    int dot = -1;
    // Stops before index 0, so a leading dot belongs to the name: ".profile" has no extension.
    for (int i = file.len() - 1; i > 0; --i) {
        if (file[i] == u'.') {
            dot = i;
            break;
        }
    }
    name_ = dot < 0 ? file : file.Substr(0, dot);
    ext_ = dot < 0 ? String() : file.Substr(dot);
}

String NormalProjectPath(const String& path) {
    std::vector<String> parts;
    for (String& part : path.SplitBy(u'/')) {
        if (part.isEmpty() || part == String(u".")) continue;
        // A ".." removes the part before it unless there is none or that is itself a kept "..". So
        // "a/./b//../c" becomes "a/c", while "../../x" stays unchanged.
        if (part == String(u"..") && !parts.empty() && parts.back() != String(u".."))
            parts.pop_back();
        else
            parts.push_back(std::move(part));
    }
    const bool absolute = !path.isEmpty() && path[0] == u'/';
    String result;
    for (const String& part : parts) {
        if (absolute || !result.isEmpty()) result += u'/';
        result += part;
    }
    return result;
}

String TranslatePathFromFrontEndFormat(const String& path) {
    String result = path;
    for (int i = 0; i < result.len(); ++i) {
        if (result[i] == u'\\') result[i] = u'/';
    }
    return result;
}
