#include "servicelib/DataSerializer.h"

#include "baselib/Configuration.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"
#include "baselib/Node.h"
#include "servicelib/CrosswebIds.h"

#include <cstring>

namespace {

constexpr char kMagic[4] = {'Z', 'V', 'S', 'V'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = sizeof kMagic + sizeof kVersion + sizeof(std::uint64_t);
const char16_t* const kFileTableRoot = u"FileTable";
const char16_t* const kCrossRefIdsRoot = u"CrossRefIds";

template <class T>
void Put(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = std::uint8_t(value >> (8 * i));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

template <class T>
T Get(const std::uint8_t* at) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= T(at[i]) << (8 * i);
    return value;
}

// Writes the framed bytes to the confined path; reports and fails otherwise.
bool WriteSaved(const String& file, const std::vector<std::uint8_t>& body) {
    const std::vector<std::uint8_t> framed = FrameSavedBody(body);
    OutputFile output;
    if (!output.Open(ProjectFolder(), file, true)) return false;
    output.Write(framed.data(), framed.size());
    return output.Commit();
}

}  // namespace

std::uint64_t SavedBodyHash(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::vector<std::uint8_t> FrameSavedBody(const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    out.reserve(kHeaderSize + body.size());
    Put(out, kVersion);
    Put(out, SavedBodyHash(body.data(), body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool UnframeSavedBody(const std::string& file, std::vector<std::uint8_t>& body, std::string& error) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    if (file.size() < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        error = "not a saved file";
        return false;
    }
    if (Get<std::uint32_t>(bytes + sizeof kMagic) != kVersion) {
        error = "unknown version";
        return false;
    }
    const std::uint64_t stored = Get<std::uint64_t>(bytes + sizeof kMagic + sizeof kVersion);
    const std::uint8_t* data = bytes + kHeaderSize;
    const std::size_t size = file.size() - kHeaderSize;
    if (SavedBodyHash(data, size) != stored) {
        error = "damaged (its hash differs)";
        return false;
    }
    body.assign(data, data + size);
    return true;
}

std::string ProjectFolder() {
    std::string folder = cfg->GetProjectPath().ToConstChar();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

bool ProjectFilePath(const String& name, std::string& path) { return ConfinePath(ProjectFolder(), name, path); }

CDataSerializer::CDataSerializer() = default;
CDataSerializer::~CDataSerializer() = default;

void CDataSerializer::Register(const String& name, Persistent* object) {
    // A name already set keeps its object: one root per name.
    for (const auto& [known, registered] : registered_)
        if (known == name) return;
    registered_.emplace_back(name, object);
}

bool CDataSerializer::Store(const String& file) {
    std::vector<std::uint8_t> body;
    try {
        ObjectStore store(ObjectStore::Storing);
        for (auto& [name, object] : registered_) store.PutRoot(name, object);
        body = store.Finish();
    } catch (const StoreError& e) {
        error_ = e.what();
        ErrorTable->Error(FileCoordinate(), msgOutputNotWritten, file, String(error_));
        return false;
    }
    if (body.empty()) {
        error_ = "the objects could not be written";
        ErrorTable->Error(FileCoordinate(), msgOutputNotWritten, file, String(error_));
        return false;
    }
    return WriteSaved(file, body);
}

bool CDataSerializer::Load(const String& file) {
    restored_.clear();
    owned_.clear();
    std::string path;
    if (!ProjectFilePath(file, path)) {
        error_ = "the name leaves the project folder";
        return false;
    }
    std::string bytes;
    const InputResult read = ReadConfinedFile(ProjectFolder(), path, std::size_t(cfg->GetMaxSourceSize()), bytes);
    if (read.fault != InputFault::None) {
        error_ = read.fault == InputFault::Missing ? "missing" : "not readable: " + read.reason;
        return false;
    }
    std::vector<std::uint8_t> body;
    if (!UnframeSavedBody(bytes, body, error_)) return false;
    ObjectStore store(ObjectStore::Restoring);
    if (!store.Load(body)) {
        error_ = store.Error();
        return false;
    }
    for (const String& name : store.RootNames()) {
        Persistent* object = store.GetRoot(name);
        restored_[name] = object;
        if (object && !object->AsNode()) owned_.emplace_back(object);
    }
    return true;
}

Persistent* CDataSerializer::GetRestored(const String& name) {
    const auto found = restored_.find(name);
    if (found == restored_.end()) return nullptr;
    Persistent* object = found->second;
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
        if (it->get() != object) continue;
        it->release();
        owned_.erase(it);
        break;
    }
    restored_.erase(found);
    return object;
}

bool SaveTree(CNode* program, const String& file, const String& rootName) {
    if (!program) return false;
    CDataSerializer serializer;
    serializer.Register(rootName, program);
    serializer.Register(String(kFileTableRoot), FileTable);
    // The ids the program's records name, so a later run on the restored
    // model names the same entities, and after them the highest id ever
    // given (an entry without a node): the records also name nodes the
    // export made and freed, whose ids a later run must not give again.
    LNodeIDPList ids;
    for (const LNodeIDPEntry* entry = crossweb::IDs().First(); entry; entry = entry->next)
        ids.AddToTail(entry->node, entry->id);
    ids.AddToTail(nullptr, crossweb::HighestCWID());
    serializer.Register(String(kCrossRefIdsRoot), &ids);
    return serializer.Store(file);
}

CNode* RestoreTree(CNode*, const String& file, const String& rootName, std::string* error) {
    CDataSerializer serializer;
    auto fail = [&](const std::string& why) -> CNode* {
        if (error) *error = why;
        return nullptr;
    };
    if (!serializer.Load(file)) return fail(serializer.Error());
    std::unique_ptr<Persistent> files(serializer.GetRestored(String(kFileTableRoot)));
    auto* table = dynamic_cast<CFileTable*>(files.get());
    Persistent* root = serializer.GetRestored(rootName);
    CNode* program = root ? root->AsNode() : nullptr;
    if (!program) {
        if (root && !root->AsNode()) delete root;
        return fail("no program saved under " + rootName.ToConstChar());
    }
    if (!table) return fail("no file table saved");
    *FileTable = *table;
    // A model saved before the ids were kept restores without them.
    std::unique_ptr<Persistent> saved(serializer.GetRestored(String(kCrossRefIdsRoot)));
    if (auto* ids = dynamic_cast<LNodeIDPList*>(saved.get()))
        crossweb::SeedCWIDs(*ids);
    else
        crossweb::ResetCWIDs();
    return program;
}
