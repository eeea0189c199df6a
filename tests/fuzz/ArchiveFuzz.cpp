// Fuzz target: the archive extractor. The first byte chooses the format
// (even: ZIP, odd: RAR), the rest is the archive. Whatever it holds, the
// members land inside a fresh folder and within the limits, and nothing is
// written beside it.
#include "services/registration/Archives.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::uintmax_t FolderBytes(const fs::path& folder, std::size_t& files) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink()) std::abort();  // no link is ever written
        if (entry.is_regular_file()) bytes += entry.file_size(), ++files;
    }
    return bytes;
}

// The process's own folder, removed when the process ends normally (a
// crash leaves it with the input that caused it).
const fs::path& WorkFolder() {
    static const fs::path folder = [] {
        char pattern[] = "/tmp/zvfuzz-archive-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        return fs::path(pattern);
    }();
    // Registered once the path is built, so it runs before the path dies.
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }) == 0;
    (void)removedAtExit;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const fs::path& root = WorkFolder();
    const fs::path archive = root / "input.zip", output = root / "out";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    fs::create_directories(output);
    ExtractionRequest request;
    request.archiveFile = QString::fromStdString(archive.string());
    request.outputPath = QString::fromStdString(output.string());
    request.format = data[0] % 2 == 0 ? ArchiveFormat::Zip : ArchiveFormat::Rar;
    // One answer, then a refusal: a wrong password is not asked for forever.
    request.askPassword = [asked = 0](QString& password) mutable {
        password = "fuzz";
        return asked++ < 2;
    };
    request.limits.memberBytes = 1 << 20;
    request.limits.totalBytes = 4 << 20;
    request.limits.members = 64;
    const ExtractionOutcome outcome = ExtractArchive(request);
    std::size_t files = 0;
    const std::uintmax_t bytes = FolderBytes(output, files);
    if (bytes > request.limits.totalBytes || files > request.limits.members) std::abort();
    if (outcome.ok && files > std::size_t(outcome.files.size())) std::abort();  // every file is listed
    // Nothing beside the folder but the input.
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(root)) (void)entry, ++entries;
    if (entries != 2) std::abort();
    fs::remove_all(output);
    return 0;
}
