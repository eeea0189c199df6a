#include "Verify.h"

#include "VerifyObjects.h"
#include "VerifyQueue.h"
#include "FlowRecords.h"
#include "XrefRecords.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/DataPath.h"
#include "baselib/Erd.h"
#include "baselib/FileTable.h"
#include "repository/Repository.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

constexpr int kOutcomeFd = 3;

// The outcome line in front of the records a worker hands over.
std::string EncodeOutcome(const VerifyOutcome& outcome) {
    return "outcome\t" + std::to_string(outcome.status) + '\t' + std::to_string(outcome.returnCode) + '\t' +
           std::to_string(outcome.lines) + '\n' + EncodeRecords(outcome.records);
}

bool DecodeOutcome(std::string_view text, VerifyOutcome& outcome, std::string& error) {
    const std::size_t end = text.find('\n');
    int values[3] = {};
    std::string_view head = text.substr(0, end);
    if (end == std::string_view::npos || head.substr(0, 8) != "outcome\t") {
        error = "the worker gave no outcome";
        return false;
    }
    head.remove_prefix(8);
    for (int& value : values) {
        auto [next, ec] = std::from_chars(head.data(), head.data() + head.size(), value);
        if (ec != std::errc()) {
            error = "the worker's outcome is malformed";
            return false;
        }
        head.remove_prefix(std::size_t(next - head.data()));
        if (!head.empty() && head.front() == '\t') head.remove_prefix(1);
    }
    outcome.status = values[0];
    outcome.returnCode = values[1];
    outcome.lines = values[2];
    return DecodeRecords(text.substr(end + 1), outcome.records, error, XrefForm::Stored);
}

// A source's result as the parent prints and writes it.
struct SourceResult {
    std::string report;  // what the verify printed
    std::optional<VerifyOutcome> outcome;
    std::string failure;  // why there is no outcome
};

void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

class WorkerStarter;

// One worker process and the two pipes it writes.
struct Worker {
    std::size_t index = 0;
    pid_t pid = -1;
    int reportFd = -1;
    int outcomeFd = -1;
    int exitFd = -1;  // readable once the process has ended (-1: unknown, wait for it)
    bool exited = false;
    std::string report, outcome;
    std::chrono::steady_clock::time_point started;
    std::string stopped;  // why the parent stopped it (a limit it passed)
    WorkerStarter* starter = nullptr;  // that forked it; null: a child of this process

    bool PipesEnded() const { return reportFd < 0 && outcomeFd < 0; }
    // A worker that closed its pipes may still be tearing its memory down:
    // the parent reaps it once it has ended rather than wait for it, and
    // goes on with the other workers meanwhile.
    bool Finished() const { return PipesEnded() && (exited || exitFd < 0); }
};

// A descriptor that polls readable when `pid` ends; -1 where the system has none.
int ExitDescriptor(pid_t pid) {
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) SetCloseOnExec(int(fd));
    return int(fd);
}

std::string SelfPath() {
    const std::string& path = ExecutablePath();
    return path.empty() ? std::string("zvanalyze") : path;
}

// The two pipes a worker writes: its report and its outcome. The parent's
// ends are closed on exec.
struct WorkerPipes {
    int report[2] = {-1, -1}, outcome[2] = {-1, -1};

    bool Open(std::string& error) {
        if (pipe(report) != 0 || pipe(outcome) != 0) {
            error = std::strerror(errno);
            CloseAll();
            return false;
        }
        SetCloseOnExec(report[0]);
        SetCloseOnExec(outcome[0]);
        return true;
    }
    // The worker's ends, once it holds them (or failed to start).
    void CloseWorkerEnds() {
        for (int* fd : {&report[1], &outcome[1]}) CloseOnce(*fd);
    }
    void CloseAll() {
        CloseWorkerEnds();
        for (int* fd : {&report[0], &outcome[0]}) CloseOnce(*fd);
    }
    static void CloseOnce(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

// The child of a fork that becomes a worker or the starter: it dies with
// the process that forked it, also when that one died before this line, and
// writes its report and outcome into the given descriptors. Only
// async-signal-safe calls.
bool BecomeChild(pid_t parent, int reportFd, int outcomeFd) {
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent && dup2(reportFd, STDOUT_FILENO) >= 0 &&
           dup2(outcomeFd, kOutcomeFd) >= 0;
}

// This process's environment with `extra` added (the words point into
// `extra` and the environment).
std::vector<char*> EnvironmentWith(std::string& extra) {
    std::vector<char*> env;
    for (char** at = environ; *at; ++at) env.push_back(*at);
    env.push_back(extra.data());
    env.push_back(nullptr);
    return env;
}

// Runs this program with the host's global options and `command`: argv only,
// no shell; the child gets `reportFd` as its output and `outcomeFd` as
// descriptor 3. `bindNow`: the dynamic loader binds every symbol at start
// (for the starter, so that the workers it forks inherit the bound tables
// instead of each binding lazily on its own).
pid_t ExecSelf(const VerifyRequest& request, std::vector<std::string> command, int reportFd, int outcomeFd,
               std::string& error, bool bindNow = false) {
    const std::string self = SelfPath();
    std::vector<std::string> args{self};
    args.insert(args.end(), request.globalArguments.begin(), request.globalArguments.end());
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string bindNowSetting = "LD_BIND_NOW=1";
    // Made before the fork: the child only calls async-signal-safe functions.
    std::vector<char*> env = bindNow ? EnvironmentWith(bindNowSetting) : std::vector<char*>{};
    char** childEnvironment = bindNow ? env.data() : environ;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!BecomeChild(parent, reportFd, outcomeFd)) _exit(127);
        execve(self.c_str(), argv.data(), childEnvironment);
        _exit(127);
    }
    if (pid < 0) error = std::strerror(errno);
    return pid;
}

// A request to the starter or its answer: one datagram, with descriptors
// when given.
bool SendMessage(int socket, std::string_view text, const int* fds = nullptr, int count = 0) {
    iovec part{const_cast<char*>(text.data()), text.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    if (count > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(std::size_t(count) * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(std::size_t(count) * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds, std::size_t(count) * sizeof(int));
    }
    ssize_t sent;
    while ((sent = sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == ssize_t(text.size());
}

// The next message into `text`, its descriptors (up to two) into `fds`;
// false at the end or on a failure.
bool ReceiveMessage(int socket, std::string& text, int (&fds)[2]) {
    char buffer[8192];
    iovec part{buffer, sizeof buffer};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    while ((n = recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    fds[0] = fds[1] = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); n > 0 && header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        std::memcpy(fds, CMSG_DATA(header), std::min<std::size_t>(count, 2) * sizeof(int));
    }
    if (n <= 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) return false;
    text.assign(buffer, std::size_t(n));
    return true;
}

// The worker starter: a process that loaded the libraries and read the
// catalogue once and forks one worker per source from that state, so a
// worker pays for neither; each still starts from fresh library state.
// The parent, which writes the repository, never forks a worker itself
// while the starter lives: a fork of the writing parent copies every page it
// writes while the worker lives.
class WorkerStarter {
public:
    WorkerStarter() = default;
    WorkerStarter(const WorkerStarter&) = delete;
    WorkerStarter& operator=(const WorkerStarter&) = delete;
    ~WorkerStarter() { Stop(); }

    // False when it cannot be started: the workers are then run by exec.
    bool Start(const VerifyRequest& request) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        std::string error;
        // The starter prints nothing: its output goes nowhere, so nothing of
        // it can reach a worker's report.
        pid_ = quiet < 0 ? -1 : ExecSelf(request, {kVerifyStarterCommand}, quiet, ends[1], error, true);
        if (quiet >= 0) close(quiet);
        close(ends[1]);
        socket_ = ends[0];
        if (pid_ < 0) Stop();
        return pid_ > 0;
    }
    bool Running() const { return socket_ >= 0; }

    // A worker on `source` writing into the given ends; -1 when the starter
    // is gone (then it is stopped).
    pid_t Fork(const std::string& source, const WorkerPipes& pipes) {
        const int fds[2] = {pipes.report[1], pipes.outcome[1]};
        return Answer(SendMessage(socket_, "fork\t" + source, fds, 2));
    }
    // The status of an ended worker; false when the starter is gone.
    bool Wait(pid_t worker, int& status) {
        const long answer = Answer(SendMessage(socket_, "wait\t" + std::to_string(worker)));
        status = int(answer);
        return Running();
    }

private:
    long Answer(bool sent) {
        std::string text;
        int fds[2];
        long value = -1;
        if (sent && ReceiveMessage(socket_, text, fds) &&
            std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc())
            return value;
        Stop();
        return -1;
    }
    void Stop() {
        if (socket_ >= 0) close(socket_);  // the starter ends when it reads the end
        socket_ = -1;
        if (pid_ > 0)
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int socket_ = -1;
};

// Starts a worker on one source: forked by the starter while it runs, else
// by exec.
bool StartWorker(const VerifyRequest& request, std::size_t index, WorkerStarter& starter, Worker& worker,
                 std::string& error) {
    WorkerPipes pipes;
    if (!pipes.Open(error)) return false;
    const std::string& source = request.sources[index];
    pid_t pid = starter.Running() ? starter.Fork(source, pipes) : -1;
    const bool forked = pid > 0;
    if (!forked) pid = ExecSelf(request, {kVerifyWorkerCommand, source}, pipes.report[1], pipes.outcome[1], error);
    pipes.CloseWorkerEnds();
    if (pid < 0) {
        pipes.CloseAll();
        return false;
    }
    worker = Worker{index, pid, pipes.report[0], pipes.outcome[0], ExitDescriptor(pid), false, {}, {},
                    std::chrono::steady_clock::now(), {}, forked ? &starter : nullptr};
    return true;
}

// Reads what is there; false at the end of the pipe.
bool Drain(int& fd, std::string& into) {
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, std::size_t(n));
        return true;
    }
    if (n < 0 && errno == EINTR) return true;
    close(fd);
    fd = -1;
    return false;
}

SourceResult FinishWorker(Worker& worker) {
    int status = 0;
    bool waited = true;
    if (worker.starter)
        waited = worker.starter->Wait(worker.pid, status);
    else
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
    if (worker.exitFd >= 0) close(worker.exitFd);
    SourceResult result{std::move(worker.report), std::nullopt, {}};
    VerifyOutcome outcome;
    std::string error;
    if (!worker.stopped.empty())
        result.failure = worker.stopped;
    else if (!waited)
        result.failure = "the process that started its worker ended";
    else if (WIFSIGNALED(status))
        result.failure = "the worker ended with signal " + std::to_string(WTERMSIG(status));
    else if (!DecodeOutcome(worker.outcome, outcome, error))
        result.failure = error;
    else
        result.outcome = std::move(outcome);
    return result;
}

// The worker's resident memory in MiB (0 when it cannot be read).
long ResidentMiB(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    long size = 0, resident = 0;
    const bool read = std::fscanf(file, "%ld %ld", &size, &resident) == 2;
    std::fclose(file);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024 : 0;
}

// Stops a worker that has passed a limit; its pipes then end as for any worker.
void EnforceLimits(const VerifyRequest& request, Worker& worker) {
    if (!worker.stopped.empty()) return;
    const auto elapsed = std::chrono::steady_clock::now() - worker.started;
    if (elapsed > std::chrono::seconds(request.timeLimitSeconds))
        worker.stopped = "it passed the time limit of " + std::to_string(request.timeLimitSeconds) + " s";
    else if (ResidentMiB(worker.pid) > request.memoryLimitMiB)
        worker.stopped = "it passed the memory limit of " + std::to_string(request.memoryLimitMiB) + " MiB";
    if (!worker.stopped.empty()) kill(worker.pid, SIGKILL);
}

// Verifies every source in up to `jobs` workers; `done` gets each result as
// it comes, with its index. The workers are looked at every quarter second
// for their limits.
template <class Done>
void RunWorkers(const VerifyRequest& request, Done done) {
    WorkerStarter starter;
    starter.Start(request);
    std::vector<Worker> running;
    std::size_t next = 0;
    while (next < request.sources.size() || !running.empty()) {
        while (next < request.sources.size() && running.size() < std::size_t(request.jobs)) {
            Worker worker;
            std::string error;
            if (StartWorker(request, next, starter, worker, error))
                running.push_back(std::move(worker));
            else
                done(next, SourceResult{{}, std::nullopt, "cannot start a worker: " + error});
            ++next;
        }
        std::vector<pollfd> fds;
        for (const Worker& w : running) {
            for (int fd : {w.reportFd, w.outcomeFd})
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
            if (w.PipesEnded() && w.exitFd >= 0 && !w.exited) fds.push_back({w.exitFd, POLLIN, 0});
        }
        if (!fds.empty() && poll(fds.data(), fds.size(), 250) < 0 && errno != EINTR) break;
        for (Worker& w : running) EnforceLimits(request, w);
        for (auto it = running.begin(); it != running.end();) {
            for (const pollfd& p : fds) {
                if (!p.revents) continue;
                if (p.fd == it->reportFd) Drain(it->reportFd, it->report);
                else if (p.fd == it->outcomeFd) Drain(it->outcomeFd, it->outcome);
                else if (p.fd == it->exitFd) it->exited = true;
            }
            if (it->Finished()) {
                const std::size_t index = it->index;
                done(index, FinishWorker(*it));
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Totals of the run, printed at the end.
struct Summary {
    int sources = 0, good = 0, relaxed = 0, bad = 0, lines = 0, worst = 0;

    void Add(const SourceResult& result) {
        ++sources;
        if (!result.outcome) {
            ++bad;
            worst = 2;
            return;
        }
        const VerifyOutcome& o = *result.outcome;
        (o.status == 1 ? good : o.status == 3 ? relaxed : bad) += 1;
        lines += o.lines;
        worst = std::max(worst, o.returnCode);
    }
};

class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(total >= 10 && isatty(STDERR_FILENO)) {}
    void Step(std::size_t done, const std::string& source) const {
        if (shown_) std::fprintf(stderr, "\rverified %zu/%zu %-40.40s", done, total_, source.c_str());
    }
    ~Progress() {
        if (shown_) std::fputs("\n", stderr);
    }

private:
    std::size_t total_;
    bool shown_;
};

std::unique_ptr<Repository> OpenWorkspace(const std::string& path, Repository::Access mode) {
    RepositoryModel model;
    std::string error;
    if (!model.Load(DataFilePath("repository.model"), error)) {
        std::fprintf(stderr, "zvanalyze: %s\n", error.c_str());
        return nullptr;
    }
    if (mode == Repository::Access::Read && access(path.c_str(), F_OK) != 0) {
        std::fprintf(stderr, "zvanalyze: no workspace %s\n", path.c_str());
        return nullptr;
    }
    auto repository = Repository::Open(path, model, error, mode);
    if (!repository) std::fprintf(stderr, "zvanalyze: %s\n", error.c_str());
    return repository;
}

// The workspace verify writes is an output like any other: its folder lies
// (by real path) in the project folder and it is no symbolic link, so neither
// a link planted in the project nor a name leading out of it has a file
// elsewhere written.
bool ConfinedWorkspace(const std::string& project, const std::string& workspace, std::string& error) {
    const std::size_t cut = workspace.rfind('/');
    const std::string folder = cut == std::string::npos ? std::string(".") : workspace.substr(0, cut + 1);
    const std::string realProject = RealPath(project);
    const std::string realFolder = RealPath(folder);
    struct stat target {};
    if (realFolder.empty())
        error = "the folder of the workspace " + workspace + " does not exist";
    else if (realProject.empty() || !PathInside(realProject, realFolder))
        error = "the workspace " + workspace + " lies outside the project folder";
    else if (lstat(workspace.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
        error = "the workspace " + workspace + " is a symbolic link or not a regular file";
    return error.empty();
}

// A whole number from `low` to `high`.
bool ParseBounded(const std::string& text, int low, int high, int& value) {
    int parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// The numeric options: name, bounds, the field they set.
struct NumericOption {
    const char* name;
    int low, high;
    int VerifyRequest::*field;
};
constexpr NumericOption kNumericOptions[] = {
    {"--jobs", 1, 256, &VerifyRequest::jobs},
    {"--time-limit", 1, 86400, &VerifyRequest::timeLimitSeconds},
    {"--memory-limit", 64, 1 << 20, &VerifyRequest::memoryLimitMiB},
};

}  // namespace

bool ParseVerifyOperands(const std::vector<std::string>& operands, const std::string& project, VerifyRequest& request,
                         std::string& error) {
    if (HasObjectsOption(operands)) return ParseObjectOperands(operands, project, request, error);
    request.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    request.timeLimitSeconds = VerifyRequest().timeLimitSeconds;
    request.memoryLimitMiB = VerifyRequest().memoryLimitMiB;
    request.workspace.clear();
    std::size_t i = 0;
    for (; i < operands.size() && operands[i].rfind("--", 0) == 0; i += 2) {
        if (i + 1 >= operands.size()) {
            error = operands[i] + " needs a value";
            return false;
        }
        if (operands[i] == "--workspace") {
            request.workspace = operands[i + 1];
            continue;
        }
        const auto option = std::find_if(std::begin(kNumericOptions), std::end(kNumericOptions),
                                         [&](const NumericOption& o) { return operands[i] == o.name; });
        if (option == std::end(kNumericOptions)) {
            error = "unknown option " + operands[i];
            return false;
        }
        if (!ParseBounded(operands[i + 1], option->low, option->high, request.*option->field)) {
            error = std::string(option->name) + " takes a number from " + std::to_string(option->low) + " to " +
                    std::to_string(option->high);
            return false;
        }
    }
    request.sources.assign(operands.begin() + std::ptrdiff_t(i), operands.end());
    if (request.sources.empty()) {
        error = "no source to verify";
        return false;
    }
    const std::string projectFolder = project.empty() ? std::string(".") : project;
    if (request.workspace.empty()) request.workspace = projectFolder + "/workspace.db";
    return ConfinedWorkspace(projectFolder, request.workspace, error);
}

namespace {

// A source on its way to the writer thread: its result, with --objects its
// records already moved under the object.
struct PendingSource {
    std::size_t index = 0;
    SourceResult result;

    const ProgramRecords* Records() const { return result.outcome ? &result.outcome->records : nullptr; }
};

// The writer thread's side of a run: it takes every source waiting, writes
// them in one transaction on a connection of its own, and only then prints
// each source's outcome, in order, so no source is reported written before
// its commit has returned.
class SourceWriter {
public:
    SourceWriter(const VerifyRequest& request, Repository& repository)
        : request_(request), repository_(repository), progress_(request.sources.size()) {}

    void Run(BoundedQueue<PendingSource>& queue) {
        for (std::vector<PendingSource> group; !(group = queue.TakeAll()).empty();) {
            std::vector<ProgramWrite> writes;
            for (const PendingSource& pending : group)
                if (const ProgramRecords* records = pending.Records()) writes.push_back({records, false, {}, {}});
            if (!writes.empty()) repository_.WritePrograms(writes);
            auto write = writes.begin();
            for (const PendingSource& pending : group) Report(pending, pending.result.outcome ? &*write++ : nullptr);
        }
    }
    const Summary& Totals() const { return summary_; }
    bool Written() const { return written_; }

private:
    void Report(const PendingSource& pending, const ProgramWrite* write) {
        const std::string& source = request_.sources[pending.index];
        const SourceResult& result = pending.result;
        std::printf("--- verify %s\n%s", source.c_str(), result.report.c_str());
        std::string error;
        if (!write) {
            std::printf("zvanalyze: %s was not verified: %s\n", source.c_str(), result.failure.c_str());
        } else if (!write->written) {
            std::printf("zvanalyze: %s\n", write->error.c_str());
            written_ = false;
        } else if (!request_.objects.empty() && !KeepDiagnostics(request_, pending.index, result.report, error)) {
            std::printf("zvanalyze: %s\n", error.c_str());
            written_ = false;
        }
        if (write)
            for (const ProgramClash& clash : write->clashes)
                std::printf("zvanalyze: warning: %s defines the program %s, which %s defines as well; the records "
                            "of each source are kept apart\n",
                            write->records->source.c_str(), clash.program.c_str(), clash.otherSource.c_str());
        std::fflush(stdout);
        summary_.Add(result);
        progress_.Step(++reported_, source);
    }

    const VerifyRequest& request_;
    Repository& repository_;
    Summary summary_;
    bool written_ = true;
    std::size_t reported_ = 0;
    const Progress progress_;
};

// Sources waiting for the writer at most: enough for the writer to group
// many into one commit, few enough that waiting records stay small.
constexpr std::size_t kWaitingSources = 16;

}  // namespace

int RunVerify(const VerifyRequest& request) {
    auto repository = OpenWorkspace(request.workspace, Repository::Access::Write);
    if (!repository) return 2;
    const auto started = std::chrono::steady_clock::now();
    // Every source is verified in a worker process of its own, also with one
    // job: each program starts from fresh library state (generated names and
    // ids count per process), so what is written never depends on the jobs.
    // Reports are printed and records written in the order the sources were
    // named, whichever worker ends first; the writing runs on a thread of its
    // own (the connection is used by that thread alone) while this one goes
    // on reading and decoding the workers' outcomes.
    SourceWriter writer(request, *repository);
    BoundedQueue<PendingSource> queue(kWaitingSources);
    std::thread writing([&] { writer.Run(queue); });
    std::vector<std::optional<SourceResult>> results(request.sources.size());
    std::size_t handed = 0;
    RunWorkers(request, [&](std::size_t index, SourceResult result) {
        results[index] = std::move(result);
        for (; handed < results.size() && results[handed]; ++handed) {
            PendingSource pending{handed, std::move(*results[handed])};
            results[handed].reset();  // its records go with it
            if (pending.result.outcome && !request.objects.empty())
                AdoptRecords(request, handed, *pending.result.outcome);
            queue.Put(std::move(pending));
        }
    });
    queue.Close();
    writing.join();
    const Summary& summary = writer.Totals();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("verified %d sources: %d good, %d relaxed, %d bad; %d lines; %.2f seconds\n", summary.sources,
                summary.good, summary.relaxed, summary.bad, summary.lines, seconds);
    return writer.Written() ? summary.worst : 2;
}

int RunVerifyWorker(const std::string& source, VerifyOneFn verifyOne) {
    VerifyOutcome outcome;
    const bool ok = verifyOne(source, outcome);
    std::fflush(stdout);
    if (!ok) return 2;
    int malformed = 0;
    outcome.records = RecordsFromErd(*Erd, NormalProjectPath(String(source)).ToConstChar(), &malformed);
    outcome.records.xref = TakeCollectedXref();
    // A relation that cannot be written fails the source; it is never dropped unseen.
    if (malformed > 0) {
        std::printf("zvanalyze: %d relations of %s cannot be written\n", malformed, source.c_str());
        std::fflush(stdout);
        outcome.returnCode = 2;
    }
    const std::string text = EncodeOutcome(outcome);
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = write(kOutcomeFd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 2;
        at += std::size_t(n);
    }
    return outcome.returnCode;
}

int RunVerifyStarter(VerifyOneFn verifyOne) {
    std::string request;
    int fds[2];
    const pid_t self = getpid();
    while (ReceiveMessage(kOutcomeFd, request, fds)) {
        std::string answer = "-1";
        const std::string_view text = request;
        if (text.starts_with("fork\t") && fds[0] >= 0 && fds[1] >= 0) {
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                if (!BecomeChild(self, fds[0], fds[1])) _exit(127);
                close(fds[0]);
                close(fds[1]);
                std::exit(RunVerifyWorker(std::string(text.substr(5)), verifyOne));
            }
            answer = std::to_string(pid);
        } else if (text.starts_with("wait\t")) {
            pid_t pid = 0;
            int status = 0;
            std::from_chars(text.data() + 5, text.data() + text.size(), pid);
            while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            answer = std::to_string(status);
        }
        for (int fd : fds)
            if (fd >= 0) close(fd);
        if (!SendMessage(kOutcomeFd, answer)) break;
    }
    return 0;
}

int RunQuery(const std::vector<std::string>& operands) {
    if (std::find(operands.begin(), operands.end(), "--rxp") != operands.end()) return RunRepositoryQuery(operands);
    if (operands.size() != 2 || operands[0] != "--workspace") {
        std::fputs("usage: zvanalyze query --workspace DB [--rxp FILE [--name NAME] [--scope ID]]\n", stderr);
        return 2;
    }
    auto repository = OpenWorkspace(operands[1], Repository::Access::Read);
    if (!repository) return 2;
    try {
        std::fputs(repository->Describe().c_str(), stdout);
    } catch (const RepositoryError& e) {
        std::fprintf(stderr, "zvanalyze: %s: %s\n", operands[1].c_str(), e.what());
        return 2;
    }
    return 0;
}

int RunXref(const std::vector<std::string>& operands) {
    if (operands.size() != 3 || operands[0] != "--workspace") {
        std::fputs("usage: zvanalyze xref --workspace DB SOURCE\n", stderr);
        return 2;
    }
    auto repository = OpenWorkspace(operands[1], Repository::Access::Read);
    if (!repository) return 2;
    // Records go by the source's name in the project, however it is spelled.
    const std::string source = NormalProjectPath(String(operands[2])).ToConstChar();
    try {
        const auto owners = repository->ReadXref(source);
        if (owners.empty()) {
            std::fprintf(stderr, "zvanalyze: %s has no cross-reference records in %s\n", source.c_str(),
                         operands[1].c_str());
            return 2;
        }
        std::fputs(XrefText(source, owners).c_str(), stdout);
    } catch (const RepositoryError& e) {
        std::fprintf(stderr, "zvanalyze: %s: %s\n", operands[1].c_str(), e.what());
        return 2;
    }
    return 0;
}

namespace {

struct FlowRequest {
    std::string workspace, source;
    int table = -1;  // every table
};

bool ParseFlowOperands(const std::vector<std::string>& operands, FlowRequest& request) {
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const std::string& operand = operands[i];
        const bool hasValue = i + 1 < operands.size();
        if (operand == "--workspace" && hasValue) {
            request.workspace = operands[++i];
        } else if (operand == "--table" && hasValue) {
            const std::string& value = operands[++i];
            if (value.size() != 1 || value[0] < '0' || value[0] > '6') return false;
            request.table = std::stoi(value);
        } else if (operand.rfind("--", 0) != 0 && request.source.empty()) {
            request.source = operand;
        } else {
            return false;
        }
    }
    return !request.workspace.empty() && !request.source.empty();
}

}  // namespace

int RunFlow(const std::vector<std::string>& operands) {
    FlowRequest request;
    if (!ParseFlowOperands(operands, request)) {
        std::fputs("usage: zvanalyze flow --workspace DB SOURCE [--table 0|1|2|3|4|5|6]\n", stderr);
        return 2;
    }
    auto repository = OpenWorkspace(request.workspace, Repository::Access::Read);
    if (!repository) return 2;
    const std::string source = NormalProjectPath(String(request.source)).ToConstChar();
    try {
        // Each rules mode that writes flow tables keeps them, with the labels
        // of the nodes they name, under its own owner.
        // A run that found nothing to write has no flow records but its
        // program's: its tables are printed empty.
        std::vector<std::pair<std::string, FlowRecords>> owners;
        for (const char* mode : kFlowModes) {
            FlowRecords owned;
            const std::string owner = source + ":" + mode;
            if (repository->ReadFlow(owner, owned) || repository->HasRecordsOf(owner))
                owners.emplace_back(mode, std::move(owned));
        }
        const char* wanted = request.table < 0 ? kFlowMode : FlowTableMode(request.table);
        auto owned = [&](int table) {
            for (const auto& owner : owners)
                if (WritesFlowTable(owner.first, table)) return true;
            return false;
        };
        if (owners.empty() || (request.table >= 0 && !owned(request.table))) {
            std::fprintf(stderr, "zvanalyze: %s has no flow records%s in %s (run rules %s first)\n", source.c_str(),
                         request.table < 0 ? "" : (" of table " + std::to_string(request.table)).c_str(),
                         request.workspace.c_str(), wanted);
            return 2;
        }
        std::fputs(FlowText(source, owners, request.table).c_str(), stdout);
    } catch (const RepositoryError& e) {
        std::fprintf(stderr, "zvanalyze: %s: %s\n", request.workspace.c_str(), e.what());
        return 2;
    }
    return 0;
}

const VerifyCommands* ZvVerifyCommands() {
    static const VerifyCommands commands{&ParseVerifyOperands, &RunVerify, &RunVerifyWorker, &RunVerifyStarter, &RunQuery, &RunXref,
                                         &RunFlow};
    return &commands;
}
