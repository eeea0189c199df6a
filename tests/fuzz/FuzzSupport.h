#pragma once
// Shared by the fuzz targets: a temporary project folder for the process,
// checks that end the run (a failed check is a finding), and the settings an
// input may carry in its first lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ObjectStore;

namespace zivo_fuzz {

// Once per process: the project folder, checks that abort, the model's
// classes registered and stdout silenced (the parse prints its outcome).
void Initialise();

// The project folder (absolute, no trailing "/").
const std::string& Project();

// Splits leading lines "%SET Key=Value" off `input` and returns them; the
// rest is the source text. A fuzzer thus varies the PL/I settings too.
struct Input {
    std::string settings;  // the setting lines, "Key=Value" each, "\n" after each
    std::string_view source;
};
Input SplitInput(const std::uint8_t* data, std::size_t size);

// Applies the setting lines to the PL/I configuration for its lifetime; the
// previous settings come back afterwards. Settings that are not accepted are
// ignored, as a host would refuse them before running.
class Settings {
public:
    explicit Settings(const std::string& lines);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    struct Saved;
    Saved* saved_;
};

// Writes `text` as the project file `name`.
void WriteProjectFile(const std::string& name, std::string_view text);

// Whatever a stored-tree reader accepted must be a sound tree: every root
// that is a node is dumped and copied (and, with `storeAgain`, stored again);
// roots that are not nodes are the caller's and are released here (one object
// may be two roots). The nodes belong to the caller's arena.
void ExerciseLoadedStore(ObjectStore& in, bool storeAgain);

}  // namespace zivo_fuzz
