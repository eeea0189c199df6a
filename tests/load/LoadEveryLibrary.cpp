// Loads the libraries named on the command line into a process that links
// none of them, as another host or a script does: each alone in a process of
// its own, then all of them into this one. A library opened after its
// process started must find room for its thread-local state in what the
// loader keeps for such libraries; one that does not is refused ("cannot
// allocate memory in static TLS block"). Exit 0 when every load succeeded.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool Load(const char* path) {
    if (dlopen(path, RTLD_NOW | RTLD_LOCAL)) return true;
    std::fprintf(stderr, "%s\n", dlerror());
    return false;
}

bool LoadsAlone(const char* path) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(Load(path) ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int failed = 0;
    for (int i = 1; i < argc; ++i) failed += !LoadsAlone(argv[i]);
    for (int i = 1; i < argc; ++i) failed += !Load(argv[i]);
    if (failed) std::fprintf(stderr, "%d loads of %d libraries failed\n", failed, argc - 1);
    return failed ? 1 : 0;
}
