// Runs a fuzz target over files and folders of inputs (the seed corpus and
// the inputs of past findings), as libFuzzer would run them one by one, so
// that the normal and sanitizer builds test them without libFuzzer. Exits 0
// when every input ran; a fault aborts, as under the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

void RunFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "replay %s\n", path.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path given(argv[i]);
        if (!fs::exists(given)) continue;  // a target without past findings has no folder
        if (!fs::is_directory(given)) {
            RunFile(given);
            ++count;
            continue;
        }
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(given))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) RunFile(file), ++count;
    }
    std::fprintf(stderr, "%d inputs ran clean\n", count);
    return 0;
}
