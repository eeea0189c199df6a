#pragma once
// Whole files in and out of a test's temporary folders.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zv_test {

// Writes `text` to `path`, making the folders on the way.
inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The bytes of `path`; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zv_test
