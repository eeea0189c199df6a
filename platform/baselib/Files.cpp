/*
 * Writes text to disk through two kinds of stream that share the pointer file_: a plain one that
 * BaseFile opens and closes itself, and an output whose stream belongs to the OutputFile held in
 * output_. The write calls use file_ without asking which kind it is, and Close tells them apart
 * by output_. IndentFile cuts its text into lines and sends them through the same calls, and
 * SetupDumper points one shared DumpFile at a new output. The folder and path helpers at the end
 * need no open file.
 */
#include "baselib/Files.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// ---------------------------------------------------------------- BaseFile

BaseFile::BaseFile() = default;
BaseFile::~BaseFile() { Discard(); }

void BaseFile::Discard() {
    if (!output_) {
        Close();
        return;
    }
    // The stream belongs to output_, so the pointer is only forgotten here; calling fclose on it
    // as well would close it twice.
    file_ = nullptr;
    output_.reset();
}

bool BaseFile::OpenStream(const std::string& path, const char* mode) {
    Close();
    file_ = std::fopen(path.c_str(), mode);
    if (file_) path_ = path;
    return file_ != nullptr;
}

bool BaseFile::Close() {
    if (output_) {
        file_ = nullptr;
        const bool ok = output_->Commit();
        output_.reset();
        return ok;
    }
    if (!file_) return true;
    // The error flag has to be read before fclose, after which the stream may not be touched. In
    // the next line fclose stands left of && so that it runs even when a write has already failed.
    bool ok = std::ferror(file_) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

void BaseFile::WriteFailed() {
    if (output_) output_->NoteWriteFailure();
}

bool BaseFile::Exist(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool BaseFile::Exist(const String& path) { return Exist(path.ToConstChar()); }

// ---------------------------------------------------------------- TextFile

bool TextFile::OpenAbs(const std::string& path, const char* mode) { return OpenStream(path, mode); }

bool TextFile::OpenAbs(const String& path, const char* mode) { return OpenStream(path.ToConstChar(), mode); }

bool TextFile::Open(const String& path, OpenMode mode) {
    // Indexed by OpenMode, so the order must stay that of ForReading, ForWriting, ForAppending.
    static constexpr const char* kModes[] = {"r", "w", "a"};
    return OpenAbs(path, kModes[mode]);
}

bool TextFile::OpenOutput(const std::string& folder, const String& name, bool makeFolders, bool append) {
    Close();
    auto output = std::make_unique<OutputFile>();
    file_ = output->Open(folder, name, makeFolders, append ? OutputStart::Existing : OutputStart::Empty);
    if (!file_) return false;
    path_ = output->Path();
    // Handed over only once the open has worked. After a failure file_ is null and output_ empty,
    // so IsOpen is false and Close has nothing to commit.
    output_ = std::move(output);
    return true;
}

void TextFile::PrintString(const String& text) { Write(text.ToConstChar()); }

void TextFile::Write(const void* bytes, std::size_t count) {
    if (file_ && count && std::fwrite(bytes, 1, count, file_) != count) WriteFailed();
}

void TextFile::PutCh(char c) {
    if (file_ && std::fputc(static_cast<unsigned char>(c), file_) == EOF) WriteFailed();
}

bool TextFile::Flush() { return !file_ || std::fflush(file_) == 0; }

// ---------------------------------------------------------------- IndentFile

void IndentFile::PrintString(const String& text) {
    const std::string utf8 = text.ToConstChar();
    const std::string indent(std::size_t(level_ * step_), ' ');
    std::string_view rest = utf8;
    while (!rest.empty()) {
        std::size_t newline = rest.find('\n');
        std::string_view piece = rest.substr(0, newline);
        if (!piece.empty()) {
            // The indent waits for the first text of a line, so empty lines get no trailing
            // blanks: at level 2 with step 2, "a\n\nb" gives "    a", an empty line and "    b".
            // atLineStart_ outlives the call, so a line may be printed in several pieces.
            if (atLineStart_) Write(indent.data(), indent.size());
            Write(piece.data(), piece.size());
            atLineStart_ = false;
        }
        if (newline == std::string_view::npos) break;
        PutCh('\n');
        atLineStart_ = true;
        rest.remove_prefix(newline + 1);
    }
}

// ---------------------------------------------------------------- dump stream

DumpFile& Dumper() {
    static DumpFile dumper;
    return dumper;
}

DumpFile* SetupDumper(const String& name, const char* mode) {
    DumpFile& dumper = Dumper();
    dumper.Close();
    std::string folder = cfg->GetProjectPath().ToConstChar();
    dumper.SetLevel(0);
    const bool append = std::string_view(mode).find('a') != std::string_view::npos;
    return dumper.OpenOutput(folder, name, true, append) ? &dumper : nullptr;
}

// ---------------------------------------------------------------- folders and paths

bool SafeMkdirAbs(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // The result is not used, because it is also false when the folder was there already. The next
    // line asks the disk instead, and gives false when a plain file has that name.
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool SafeMkdirAbs(const String& path) { return SafeMkdirAbs(path.ToConstChar()); }

// Works on the text alone and does not look at the disk. With folder "out/", the name
// "a\.\b//c.txt" gives "out/a/b/c.txt"; "a/../b" is refused although it would stay inside. On
// refusal `result` is left untouched.
bool ConfinePath(const std::string& folder, const String& relative, std::string& result) {
    std::string name = relative.ToConstChar();
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return false;

    std::string cleaned;
    std::string_view rest = name;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        if (!cleaned.empty()) cleaned += '/';
        cleaned += part;
    }
    if (cleaned.empty()) return false;

    // Trailing slashes go so that exactly one joins the two parts. A lone "/" is kept, and gives
    // "/a" rather than "//a".
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    result = base.empty() ? cleaned : base == "/" ? "/" + cleaned : base + "/" + cleaned;
    return true;
}
