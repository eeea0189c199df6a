#pragma once
// Saved objects on disk: named objects written into one file and read back,
// and the saved program trees built on them.
//
// A saved file is a header ("ZVSV", version), the 64-bit hash of the body and
// the body. Version 3, written now: the header also holds the container's
// size (after the hash, which covers it too) and the body is a compact
// object-store container packed as one zstd frame, streamed to the file as
// the store makes it; it must unpack to exactly that size. Versions of older
// files, still read: 2, the packed body without its size (bounded only by
// what the file can hold and the largest model); 1, the container as it
// stands. Reading recomputes the hash over the bytes read and refuses the
// file when it differs, before anything is unpacked or decoded; unpacking
// refuses a frame that is damaged, cut or too large unpacked, and the
// container reader then checks every record itself. Files are named relative
// to the project folder and confined to it.
#include "baselib/ObjectStore.h"
#include "baselib/String.h"
#include "servicelib/Export.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CNode;

// The hash of the saved body: FNV-1a over 64 bits. Any change of one byte
// changes it.
SERVICELIB_API std::uint64_t SavedBodyHash(const std::uint8_t* data, std::size_t size);

// Frames a container as a saved file of version 1, and checks and strips the
// frame of either version (unpacking a packed body); false (with the reason)
// for a file that is not one, whose hash differs or whose body does not
// unpack.
SERVICELIB_API std::vector<std::uint8_t> FrameSavedBody(const std::vector<std::uint8_t>& body);
SERVICELIB_API bool UnframeSavedBody(const std::string& file, std::vector<std::uint8_t>& body, std::string& error);

// The most a packed body of `packedSize` bytes may unpack to: what a zstd
// frame of that size can hold, and at most the largest model a source may
// have (16 times the largest source).
SERVICELIB_API std::size_t UnpackedLimit(std::size_t packedSize);
// The project folder without a trailing separator ("" for the working folder).
SERVICELIB_API std::string ProjectFolder();
// The path of `name` inside the project folder, or false for a name that
// would leave it (absolute, "..", empty).
SERVICELIB_API bool ProjectFilePath(const String& name, std::string& path);

// The reason to refuse the saved file `file` whose bytes are `bytes` (none:
// it is missing), or empty.
using ModelCheck = std::function<std::string(const String& file, std::optional<std::string_view> bytes)>;

class SERVICELIB_API CDataSerializer {
public:
    CDataSerializer();
    ~CDataSerializer();
    CDataSerializer(const CDataSerializer&) = delete;
    CDataSerializer& operator=(const CDataSerializer&) = delete;

    // Objects to store under their names; the caller keeps them. A name
    // registered before keeps its first object.
    void Register(const String& name, Persistent* object);
    // Writes every registered object into `file` (relative to the project
    // folder). False, with the fault reported, when nothing was written.
    bool Store(const String& file);
    // Reads `file`; false when it is missing, outside the project folder,
    // damaged or malformed (Error() says why), or refused by `check` (asked
    // with the bytes read, before they are decoded, or with none when the
    // file is missing). Nodes go to the current arena.
    bool Load(const String& file, const ModelCheck& check = {});
    // An object read by the last Load, or null. Objects that are not nodes
    // pass to the caller, who deletes them; the others stay with the
    // serializer and are deleted with it.
    Persistent* GetRestored(const String& name);
    const std::string& Error() const { return error_; }

private:
    std::vector<std::pair<String, Persistent*>> registered_;
    std::map<String, Persistent*> restored_;
    std::vector<std::unique_ptr<Persistent>> owned_;
    std::string error_;
};

// A program tree saved with the run's file table and cross-reference ids,
// under `rootName`.
SERVICELIB_API bool SaveTree(CNode* program, const String& file, const String& rootName);
// The same saved file made in memory, into `bytes` (for a process that hands
// it to another to write); false with `error` set when it cannot be made.
SERVICELIB_API bool SaveTreeBytes(CNode* program, const String& rootName, std::string& bytes, std::string& error);
// The saved program of `file` (relative to the project folder): its tree in
// the current arena, the run's file table replaced by the saved one. Null
// when the file cannot be restored (the reason in `error` when given); the
// file table is then left as it was. The saved cross-reference ids replace
// the process's (none when the file holds none). `program` (the host's, may be null) is
// not used: the saved tree replaces it.
SERVICELIB_API CNode* RestoreTree(CNode* program, const String& file, const String& rootName,
                                  std::string* error = nullptr);
// Asked by RestoreTree with the bytes of `file` it has read, before it
// decodes them: the reason to refuse them (they are not the model the
// workspace's rows describe), or empty. One a process; an empty function for
// none.
SERVICELIB_API void SetModelCheck(ModelCheck check);
