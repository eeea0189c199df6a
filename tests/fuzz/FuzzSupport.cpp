#include "FuzzSupport.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Debug/DebugStore.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "baselib/NodeCopier.h"
#include "baselib/ObjectStore.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>
#include <unistd.h>

namespace zivo_fuzz {

namespace {

std::string& ProjectPath() {
    static std::string path;
    return path;
}

constexpr std::string_view kSetPrefix = "%SET ";

}  // namespace

void Initialise() {
    static bool done = false;
    if (done) return;
    done = true;
    char pattern[] = "/tmp/zivo-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        std::abort();
    }
    ProjectPath() = pattern;
    cfg->SetProjectPath(String(ProjectPath()));
    // Name resolution and typing run on every input: their checks are findings too.
    PLICfg->SetskipRoda(false);
    // The targets that run the preprocessor: its run ends with 9176 past
    // 256 MiB of values, far below the fuzzer's own memory limit, so a run
    // growing past that limit is a finding.
    if ((*cfg)["Macro"] && !cfg->SetQualifiedParameter(String("Macro.MaxMemory=256"))) std::abort();
    RegisterNodeFamily();
    // A failed check is a fault the fuzzer must report, not a line on stderr.
    SetDoDebug(false);
    SetAssertSink([](const char* path, int line) {
        std::fprintf(stderr, "check failed: %s, line %d\n", path, line);
        std::abort();
    });
    if (!std::freopen("/dev/null", "w", stdout)) std::perror("stdout");
}

const std::string& Project() { return ProjectPath(); }

}  // namespace zivo_fuzz

// libFuzzer calls this before it installs its signal handlers. The model
// library's crash report claims the fatal signals when it loads, and
// libFuzzer keeps a handler it finds: give the signals back, so a finding
// ends with libFuzzer's report and the input saved. SIGSEGV stays: the crash
// report hands it on to the address sanitizer.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (int number : {SIGABRT, SIGILL, SIGFPE, SIGBUS}) std::signal(number, SIG_DFL);
    return 0;
}

namespace zivo_fuzz {

Input SplitInput(const std::uint8_t* data, std::size_t size) {
    Input input;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (rest.starts_with(kSetPrefix)) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(kSetPrefix.size(), end == std::string_view::npos
                                                                         ? std::string_view::npos
                                                                         : end - kSetPrefix.size());
        input.settings.append(line).push_back('\n');
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    input.source = rest;
    return input;
}

struct Settings::Saved {
    PLIConfiguration pli;
};

Settings::Settings(const std::string& lines) : saved_(new Saved{*PLICfg}) {
    std::size_t from = 0;
    for (std::size_t end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', from)) {
        PLICfg->SetParameter(String(lines.substr(from, end - from)));
        from = end + 1;
    }
}

Settings::~Settings() {
    *PLICfg = saved_->pli;
    delete saved_;
}

void WriteProjectFile(const std::string& name, std::string_view text) {
    std::ofstream out(ProjectPath() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

void ExerciseLoadedStore(ObjectStore& in, bool storeAgain) {
    std::vector<std::unique_ptr<Persistent>> owned;
    for (const String& name : in.RootNames()) {
        Persistent* root = in.GetRoot(name);
        if (!root) continue;
        if (CNode* node = root->AsNode()) {
            NodeXMLText(node);
            NodeCopier copier;
            copier.Copy(node);
        }
        if (storeAgain) {
            ObjectStore out(ObjectStore::Storing);
            out.PutRoot(name, root);
            out.Finish();
        }
    }
    for (const String& name : in.RootNames()) {
        Persistent* root = in.GetRoot(name);
        const bool seen = std::any_of(owned.begin(), owned.end(), [root](const auto& o) { return o.get() == root; });
        if (root && !root->AsNode() && !seen) owned.emplace_back(root);
    }
}

}  // namespace zivo_fuzz
