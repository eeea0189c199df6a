#pragma once
// Output files: plain text files, indented files and the dump stream that
// diagnostic dumps write through. Texts are written as UTF-8; file names
// are '/'-separated UTF-8.
#include "baselib/Export.h"
#include "baselib/Format.h"
#include "baselib/String.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class OutputFile;

class BASELIB_API BaseFile {
public:
    enum OpenMode { ForReading, ForWriting, ForAppending };

    BaseFile();
    // An output not closed is dropped: its target stays as it was.
    virtual ~BaseFile();
    BaseFile(const BaseFile&) = delete;
    BaseFile& operator=(const BaseFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // Flushes and closes; closing a closed file does nothing. False when the
    // data could not be written out. An output opened by OpenOutput is renamed
    // into place here (or reported and dropped).
    bool Close();
    // Drops an output (its target stays as it was) or closes a plain file.
    void Discard();
    const std::string& PathName() const { return path_; }

    static bool Exist(const String& path);
    static bool Exist(const std::string& path);

protected:
    bool OpenStream(const std::string& path, const char* mode);
    // Notes a failed write (an output reports it when closed).
    void WriteFailed();
    std::FILE* file_ = nullptr;
    std::string path_;
    std::unique_ptr<OutputFile> output_;  // set while an output is open
};

class BASELIB_API TextFile : public BaseFile {
public:
    // Opens `path` as given; mode as for fopen ("w", "a", "r", "wb", ...).
    bool OpenAbs(const String& path, const char* mode);
    bool OpenAbs(const std::string& path, const char* mode);
    bool Open(const String& path, OpenMode mode);
    // Opens the output `name` inside `folder` as ConfinedFiles.h says
    // (confined by real path, written through a temporary file, every
    // failure reported); missing subfolders are made when `makeFolders`.
    // `append` starts it with the file's present text.
    bool OpenOutput(const std::string& folder, const String& name, bool makeFolders = false, bool append = false);

    // Formatted output; the format is a literal of the code (see Format.h).
    template <class... A>
    void Print(const char* format, const A&... args) {
        PrintString(Format(format, args...));
    }
    virtual void PrintString(const String& text);
    void Write(const void* bytes, std::size_t count);
    void Write(const std::string& utf8) { Write(utf8.data(), utf8.size()); }
    void PutCh(char c);
    bool Flush();
};

// A text file that indents every line it starts by the current level.
class BASELIB_API IndentFile : public TextFile {
public:
    explicit IndentFile(int step = 2) : step_(step) {}

    void PrintString(const String& text) override;
    void Indent() { ++level_; }
    void Unindent() {
        if (level_ > 0) --level_;
    }
    int Level() const { return level_; }
    void SetLevel(int level) { level_ = level > 0 ? level : 0; }

private:
    int step_;
    int level_ = 0;
    bool atLineStart_ = true;
};

// The dump stream of the diagnostic dumps.
class BASELIB_API DumpFile : public IndentFile {};

// Opens the process's dump stream on `name`, resolved under the project
// folder (cfg->GetProjectPath(), the working folder when empty). A name that
// would leave that folder is refused. Null when the file cannot be opened;
// an earlier dump still open is closed first.
BASELIB_API DumpFile* SetupDumper(const String& name, const char* mode = "w");
// The dump stream (open or not).
BASELIB_API DumpFile& Dumper();
// Named forms used by the rule passes.
inline bool OpenDump(const String& name) { return SetupDumper(name) != nullptr; }
template <class... A>
void Dump(const char* format, const A&... args) {
    if (Dumper().IsOpen()) Dumper().Print(format, args...);
}
inline void CloseDump() { Dumper().Close(); }

// Creates the folder and every missing parent. True when it exists after.
BASELIB_API bool SafeMkdirAbs(const String& path);
BASELIB_API bool SafeMkdirAbs(const std::string& path);

// Places a relative name from data inside `folder`: '\' is read as '/', "."
// parts are dropped; an absolute name, a drive name ("C:..."), an empty name
// or any ".." part is refused (false). On success `result` is folder + '/' +
// the cleaned name (just the cleaned name when folder is empty).
BASELIB_API bool ConfinePath(const std::string& folder, const String& relative, std::string& result);
