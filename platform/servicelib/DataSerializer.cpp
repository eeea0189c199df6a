#include "servicelib/DataSerializer.h"

#include "baselib/Configuration.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/ContainerStart.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"
#include "baselib/Node.h"
#include "baselib/SavedFileHeader.h"
#include "baselib/ZstdContexts.h"
#include "servicelib/CrosswebIds.h"


#include <cstdio>
#include <functional>
#include <cstring>

namespace {

using namespace saved_file;

// zstd's level 1: a program's model packs in a fraction of the time its
// verify takes (a few hundred microseconds for a 318-line program), to about
// a fifth of the compact container.
constexpr int kPackLevel = 1;
// A packed body unpacks to at most this many times the size a saved file
// may have: the largest model a source may have (a file that unpacks to more
// is refused, not unpacked whole).
constexpr std::size_t kMaxUnpackedRatio = 16;
// The window a frame may ask the unpacker to keep: 16 MiB (the packer's
// level 1 uses 512 KiB), so a frame's header cannot make it hold more.
constexpr int kMaxWindowLog = 24;
// The buffer a body is unpacked into is made once, at its size: a size up
// to this many bytes plus kFirstUnpackRatio times the packed body (models pack
// to about a fifth) is made at once; a larger one is first counted out of the
// frame, so a claim the data do not bear out costs no memory.
constexpr std::size_t kFirstUnpackBytes = 256 * 1024;
constexpr std::size_t kFirstUnpackRatio = 8;
const char16_t* const kFileTableRoot = u"FileTable";
const char16_t* const kCrossRefIdsRoot = u"CrossRefIds";

template <class T>
void Put(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = std::uint8_t(value >> (8 * i));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// One packing and one unpacking context per thread, kept between files:
// making one costs more than packing a small model.
ZstdContexts& Contexts() {
    thread_local ZstdContexts contexts(kPackLevel, false, kMaxWindowLog);
    return contexts;
}

// Packs the container's pieces as they come and writes them to the output
// behind the header, hashing what it writes.
class PackingSink final : public ByteSink {
public:
    // Where the packed bytes go: a file, or memory.
    using Out = std::function<void(const std::uint8_t*, std::size_t)>;
    explicit PackingSink(Out output) : output_(std::move(output)), pack_(Contexts().pack) {
        ZSTD_CCtx_reset(pack_, ZSTD_reset_session_only);
    }
    bool Put(const std::uint8_t* data, std::size_t size) override {
        unpacked_ += size;
        return Pack(data, size, ZSTD_e_continue);
    }
    bool End() { return Pack(nullptr, 0, ZSTD_e_end); }
    std::uint64_t Hash() const { return hash_; }
    // The container's size: the bytes handed over.
    std::uint64_t Unpacked() const { return unpacked_; }

private:
    bool Pack(const std::uint8_t* data, std::size_t size, ZSTD_EndDirective directive) {
        ZSTD_inBuffer in{data, size, 0};
        for (;;) {
            ZSTD_outBuffer out{packed_, sizeof packed_, 0};
            const std::size_t left = ZSTD_compressStream2(pack_, &out, &in, directive);
            if (ZSTD_isError(left)) return false;
            hash_ = ContinueHash(hash_, packed_, out.pos);
            output_(packed_, out.pos);
            if (directive == ZSTD_e_end ? left == 0 : in.pos == in.size) return true;
        }
    }

    Out output_;
    ZSTD_CCtx* pack_;
    std::uint64_t hash_ = kHashBasis;
    std::uint64_t unpacked_ = 0;
    std::uint8_t packed_[64 * 1024];
};

// The body a packing gives: the hash of the packed bytes and the size of the
// container they hold.
struct PackedBody {
    std::uint64_t hash = 0;
    std::uint64_t unpacked = 0;
};

// Packs the roots as a compact container into `output`, streamed as the
// store hands its pieces over; what was packed into `body`.
// False with `error` set when the objects cannot be stored.
bool PackRoots(const std::vector<std::pair<String, Persistent*>>& roots, PackingSink::Out output, PackedBody& body,
               std::string& error) {
    PackingSink sink(std::move(output));
    try {
        ObjectStore store(ObjectStore::Storing, ObjectStore::Wire::Compact);
        store.StreamTo(sink);
        for (auto& [name, object] : roots) store.PutRoot(name, object);
        if (!store.FinishInto() || !sink.End()) error = "the objects could not be written";
    } catch (const StoreError& e) {
        error = e.what();
    }
    body = {sink.Hash(), sink.Unpacked()};
    return error.empty();
}

// Writes the roots as a packed compact container into the confined path,
// streamed: the header first, the packed pieces as the store hands them
// over, then the hash of the body into the header. Reports and fails when
// nothing was written.
bool WriteSaved(const String& file, const std::vector<std::pair<String, Persistent*>>& roots, std::string& error) {
    OutputFile output;
    if (!output.Open(ProjectFolder(), file, true)) {
        error = "the file cannot be written";
        return false;
    }
    std::uint8_t header[kSizedHeaderSize];
    PutSizedHeader(header, 0, 0);
    output.Write(header, sizeof header);
    PackedBody body;
    if (!PackRoots(roots, [&output](const std::uint8_t* data, std::size_t size) { output.Write(data, size); }, body,
                   error)) {
        output.Discard();
        ErrorTable->Error(FileCoordinate(), msgOutputNotWritten, file, String(error));
        return false;
    }
    PutSizedHeader(header, body.hash, body.unpacked);
    if (std::fseek(output.Stream(), long(kHashAt), SEEK_SET) != 0) output.NoteWriteFailure();
    output.Write(header + kHashAt, kSizedHeaderSize - kHashAt);
    return output.Commit();
}

// The compact container packed in `packed`, unpacked into `body`; false
// (with the reason) for a frame that is damaged, cut, followed by anything,
// larger unpacked than `limit`, or whose first bytes are no container. The
// size the frame's header declares is only a claim: one above the limit is
// refused at once; `body` is made once, at the size the frame really
// unpacks to (UnpackCounted: on trust up to `trusted` bytes, counted first
// past that), never doubled towards a claim.
bool Unpack(const std::uint8_t* packed, std::size_t size, std::size_t limit, std::size_t trusted, bool exact,
            std::vector<std::uint8_t>& body, std::string& error) {
    const unsigned long long declared = ZSTD_getFrameContentSize(packed, size);
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR && declared > limit) {
        error = "too large when unpacked";
        return false;
    }
    // Bytes that do not start a container are refused as they come, not
    // unpacked to the limit first.
    bool checked = false;
    const auto startsContainer = [&checked](const unsigned char* data, std::size_t made) {
        if (checked || made < kContainerStartBytes) return true;
        checked = true;
        return StartsObjectStoreContainer(data, made);
    };
    const UnpackResult result =
        UnpackCounted(Contexts().unpack, packed, size, limit, trusted, exact, body, startsContainer);
    switch (result.fault) {
    case UnpackFault::None: break;
    case UnpackFault::Damaged: error = std::string("damaged (") + result.damage + ")"; return false;
    case UnpackFault::Refused: error = "damaged (it does not unpack to a container)"; return false;
    case UnpackFault::Cut: error = "damaged (cut short)"; return false;
    case UnpackFault::Trailing: error = "damaged (data after its end)"; return false;
    case UnpackFault::TooLarge: error = "too large when unpacked"; return false;
    case UnpackFault::Short: error = "damaged (it unpacks to less than its header says)"; return false;
    }
    body.resize(result.size);
    return true;
}

// The ids the program's records name, so a later run on the restored model
// names the same entities, and after them the highest id ever given (an entry
// without a node): the records also name nodes the export made and freed,
// whose ids a later run must not give again. Written as the list it is
// restored into (LNodeIDPList) straight from the run's ids, without making
// the list.
class SavedCrossRefIds final : public Persistent {
public:
    int GetSerialTag() const override { return LNodeIDPList::kSerialTag; }
    void Serialize(ObjectStore& store) override {
        if (!store.IsStoring()) return;
        int count = crossweb::CountCWIDs() + 1;
        store.StreamCount(count);
        crossweb::ForEachCWID([&store](CNode* node, unsigned id) { Put(store, node, id); });
        Put(store, nullptr, crossweb::HighestCWID());
    }

private:
    static void Put(ObjectStore& store, CNode* node, unsigned id) {
        store.Store(node);
        store << id;
    }
};

// The roots of a saved program: its tree, the run's file table and the
// cross-reference ids (`ids`, kept by the caller while they are stored).
std::vector<std::pair<String, Persistent*>> ProgramRoots(CNode* program, const String& rootName, SavedCrossRefIds& ids) {
    return {{rootName, program}, {String(kFileTableRoot), FileTable}, {String(kCrossRefIdsRoot), &ids}};
}

}  // namespace

std::size_t UnpackedLimit(std::size_t packedSize) {
    const std::size_t model = std::size_t(cfg->GetMaxSourceSize()) * kMaxUnpackedRatio;
    return packedSize > model / kZstdMaxRatio ? model : packedSize * kZstdMaxRatio;
}

std::uint64_t SavedBodyHash(const std::uint8_t* data, std::size_t size) { return ContinueHash(kHashBasis, data, size); }

std::vector<std::uint8_t> FrameSavedBody(const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    out.reserve(kHeaderSize + body.size());
    Put(out, kPlainVersion);
    Put(out, SavedBodyHash(body.data(), body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool UnframeSavedBody(const std::string& file, std::vector<std::uint8_t>& body, std::string& error) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    Header header;
    if (!ReadHeader(bytes, file.size(), header, error)) return false;
    const bool sized = header.version == kSizedVersion;
    const std::uint8_t* data = bytes + header.length;
    const std::size_t size = file.size() - header.length;
    const std::uint64_t claimed = header.size;
    if (header.ExpectedHash(SavedBodyHash(data, size)) != header.hash) {
        error = "damaged (its hash differs)";
        return false;
    }
    if (header.version == kPlainVersion) {
        body.assign(data, data + size);
        return true;
    }
    const std::size_t limit = UnpackedLimit(size);
    const std::size_t trusted = kFirstUnpackBytes + kFirstUnpackRatio * size;
    if (!sized) return Unpack(data, size, limit, trusted, false, body, error);
    // A sized body unpacks to its size and no further.
    if (claimed > limit) {
        error = "too large when unpacked (its header claims " + std::to_string(claimed) + " bytes, more than " +
                std::to_string(limit) + " a file of its size may hold)";
        return false;
    }
    const std::size_t exact = std::size_t(claimed);
    if (const unsigned long long declared = ZSTD_getFrameContentSize(data, size);
        declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR && declared != exact) {
        error = "damaged (its packed body declares another size than its header)";
        return false;
    }
    if (!Unpack(data, size, exact, trusted, true, body, error)) return false;
    if (body.size() != exact) {
        error = "damaged (it unpacks to less than its header says)";
        return false;
    }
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
    error_.clear();
    return WriteSaved(file, registered_, error_);
}

bool CDataSerializer::Load(const String& file, const ModelCheck& check) {
    restored_.clear();
    owned_.clear();
    std::string path;
    if (!ProjectFilePath(file, path)) {
        error_ = "the name leaves the project folder";
        return false;
    }
    std::string bytes;
    const std::size_t limit = std::size_t(cfg->GetMaxSourceSize());
    const InputResult read = ReadConfinedFile(ProjectFolder(), path, limit, bytes);
    // The bytes decoded are the bytes checked: one read, never a second open.
    const bool missing = read.fault == InputFault::Missing;
    if (check && (missing || read.fault == InputFault::None))
        if (std::string refused = check(file, missing ? std::nullopt : std::optional<std::string_view>(bytes));
            !refused.empty()) {
            error_ = std::move(refused);
            return false;
        }
    if (read.fault != InputFault::None) {
        error_ = missing ? "missing" : "not readable: " + InputFaultReason(read, limit);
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
    SavedCrossRefIds ids;
    std::string error;
    return WriteSaved(file, ProgramRoots(program, rootName, ids), error);
}

bool SaveTreeBytes(CNode* program, const String& rootName, std::string& bytes, std::string& error) {
    bytes.clear();
    if (!program) {
        error = "no program";
        return false;
    }
    SavedCrossRefIds ids;
    bytes.resize(kSizedHeaderSize);
    PackedBody body;
    if (!PackRoots(ProgramRoots(program, rootName, ids),
                   [&bytes](const std::uint8_t* data, std::size_t size) {
                       bytes.append(reinterpret_cast<const char*>(data), size);
                   },
                   body, error)) {
        bytes.clear();
        return false;
    }
    PutSizedHeader(reinterpret_cast<std::uint8_t*>(bytes.data()), body.hash, body.unpacked);
    return true;
}

namespace {
ModelCheck& CurrentModelCheck() {
    static ModelCheck check;
    return check;
}
}  // namespace

void SetModelCheck(ModelCheck check) { CurrentModelCheck() = std::move(check); }

CNode* RestoreTree(CNode*, const String& file, const String& rootName, std::string* error) {
    CDataSerializer serializer;
    auto fail = [&](const std::string& why) -> CNode* {
        if (error) *error = why;
        return nullptr;
    };
    if (!serializer.Load(file, CurrentModelCheck())) return fail(serializer.Error());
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
