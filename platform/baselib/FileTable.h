#pragma once
// The file table of a run: every source file read, in the order it was first
// opened. Entry 0 is the main source member; a file's number is its 1-based
// place (entry number - 1 is its index). Also file-spec splitting.
#include "baselib/Export.h"
#include "baselib/FileCoordinate.h"
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

#include <vector>

class BASELIB_API FileDescr {
public:
    FileDescr() = default;
    // name, 1-based number, then four flags; the first flag marks a file of
    // the analysed source (the others are kept for the callers that set them).
    FileDescr(const String& name, int number, bool flag0 = true, bool flag1 = false,
              bool flag2 = false, bool flag3 = false);

    const String& GetName() const { return name; }
    int GetNumber() const { return number; }
    bool GetFlag(int i = 0) const { return i >= 0 && i < 4 && flags[i]; }
    void SetFlag(int i, bool v) {
        if (i >= 0 && i < 4) flags[i] = v;
    }
    // Repository entity kind ("VAZ" for a source member, "PLIINCLUDE" for an
    // include member) and entity name (the path relative to the project,
    // normalised by NormalProjectPath).
    const String& GetKind() const { return kind; }
    const String& GetEntityName() const { return entityName; }
    // Where the %INCLUDE statement that brought the file in starts and ends;
    // FileCoordinate::None() for the main member.
    const FileCoordinate& GetIncludeStart() const { return includeStart; }
    const FileCoordinate& GetIncludeStop() const { return includeStop; }

    void Serialize(ObjectStore& store);

    String name;
    int number = 0;
    bool flags[4] = {false, false, false, false};
    String kind;
    String entityName;
    FileCoordinate includeStart = FileCoordinate::None();
    FileCoordinate includeStop = FileCoordinate::None();
};

class BASELIB_API CFileTable : public Persistent {
public:
    CFileTable();
    ~CFileTable() override;
    CFileTable(const CFileTable&) = default;
    CFileTable& operator=(const CFileTable&) = default;

    int Count() const { return int(files_.size()); }
    bool IsEmpty() const { return files_.empty(); }

    // Entry by 0-based index. An index out of range is reported as a failed
    // check and yields a blank scratch entry, never memory outside the table.
    FileDescr& operator[](int index);
    const FileDescr& operator[](int index) const;

    // Appends a file: its number is the new count. The kind is stored and the
    // entity name set to the normalised path (NormalProjectPath).
    int Register(const String& name, const String& kind);
    // Appends a prepared descriptor; its number is set to the new count.
    int Append(FileDescr descr);
    // The 1-based number of the last entry with exactly that name, or -1.
    int FindByName(const String& name) const;
    // The name of the file numbered `number` (1-based); empty when absent.
    String NameOf(int number) const;

    // A new run.
    void Reset() { files_.clear(); }

    static const int SerialTag;  // persistent name "CFileTable"
    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;

    auto begin() const { return files_.begin(); }
    auto end() const { return files_.end(); }

private:
    std::vector<FileDescr> files_;
};

// The file table of the current run (never null).
extern BASELIB_API CFileTable* FileTable;

// Splits a file spec at `separator`: "dir/sub/name.ext" gives Path
// "dir/sub/" (ends with the separator, so a name can be appended directly),
// Name "name", Ext ".ext", NameExt "name.ext" and PathName "dir/sub/name".
// The extension starts at the last '.' of the file name; a name whose only
// '.' is its first character (".profile") has no extension.
class BASELIB_API CSplitedSpec {
public:
    explicit CSplitedSpec(const String& spec, char separator = '/');

    const String& Path() const { return path_; }
    const String& Name() const { return name_; }
    const String& Ext() const { return ext_; }
    String NameExt() const { return name_ + ext_; }
    String PathName() const { return path_ + name_; }

private:
    String path_;
    String name_;
    String ext_;
};

// A file's name as the repository knows it: its path relative to the project
// with empty and "." parts dropped and "dir/.." folded ("./sub//a/../x.pli"
// gives "sub/x.pli"), so one file has one name however it was spelled. A ".."
// that would leave the project is kept.
BASELIB_API String NormalProjectPath(const String& path);

// A path given by the front end, with '\' separators, in our '/' form.
BASELIB_API String TranslatePathFromFrontEndFormat(const String& path);
