#include "Verify.h"

#include "VerifyObjects.h"
#include "VerifyQueue.h"
#include "FlowRecords.h"
#include "ModelPath.h"
#include "XrefRecords.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/DataPath.h"
#include "baselib/Erd.h"
#include "baselib/FileTable.h"
#include "baselib/Node.h"
#include "baselib/NodeArena.h"
#include "repository/PendingModels.h"
#include "repository/Repository.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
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
#include <deque>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace {

// The worker's channel: the parent writes the sources on it, each ending in a
// NUL, and the worker answers each with a frame.
constexpr int kChannelFd = 3;

// What a worker hands over for each source, in one frame: a head line of
// numbers, then the source's report (what it printed) and its encoded
// records, then its saved model's file:
//   "frame\tOUTCOME\tSTATUS\tRETURNCODE\tLINES\tKEPTKIB\tREPORTBYTES\tRECORDBYTES\tMODELBYTES\n"
// OUTCOME is 0 when the source has no outcome; KEPTKIB is the resident memory
// the worker holds after the source over what it held before its first.
constexpr std::string_view kFrameWord = "frame\t";
enum FrameField {
    kHasOutcome, kStatus, kReturnCode, kLines, kKeptKiB, kReportBytes, kRecordBytes, kModelBytes, kFrameFields
};
// A head line longer than this is no head line.
constexpr std::size_t kLongestHead = 256;

std::string EncodeFrame(const VerifyOutcome* outcome, std::string_view report, long keptKiB) {
    const std::string records = outcome ? EncodeRecords(outcome->records) : std::string();
    const std::string_view model = outcome ? std::string_view(outcome->model) : std::string_view();
    const long long fields[kFrameFields] = {outcome != nullptr,
                                            outcome ? outcome->status : 0,
                                            outcome ? outcome->returnCode : 0,
                                            outcome ? outcome->lines : 0,
                                            keptKiB,
                                            static_cast<long long>(report.size()),
                                            static_cast<long long>(records.size()),
                                            static_cast<long long>(model.size())};
    std::string frame(kFrameWord);
    for (int i = 0; i < kFrameFields; ++i) {
        frame += std::to_string(fields[i]);
        frame += i + 1 < kFrameFields ? '\t' : '\n';
    }
    frame.reserve(frame.size() + report.size() + records.size() + model.size());
    frame += report;
    frame += records;
    frame += model;
    return frame;
}

// A frame at the front of `inbox`.
struct Frame {
    long long fields[kFrameFields] = {};
    std::string_view report, records, model;
    std::size_t size = 0;  // 0 while it has not all come
    bool malformed = false;
};

Frame FrameAt(std::string_view inbox) {
    Frame frame;
    const std::size_t end = inbox.find('\n');
    if (end == std::string_view::npos) {
        frame.malformed = inbox.size() > kLongestHead;
        return frame;
    }
    std::string_view head = inbox.substr(0, end);
    frame.malformed = !head.starts_with(kFrameWord);
    head.remove_prefix(std::min(head.size(), kFrameWord.size()));
    for (long long& value : frame.fields) {
        auto [next, ec] = std::from_chars(head.data(), head.data() + head.size(), value);
        frame.malformed |= ec != std::errc() || value < 0;
        head.remove_prefix(std::size_t(next - head.data()));
        if (!head.empty() && head.front() == '\t') head.remove_prefix(1);
    }
    frame.malformed |= !head.empty();
    if (frame.malformed) return frame;
    // The parts in order; the frame is whole once the last has come.
    std::size_t at = end + 1;
    for (auto [field, part] : {std::pair{kReportBytes, &frame.report}, std::pair{kRecordBytes, &frame.records},
                               std::pair{kModelBytes, &frame.model}}) {
        const auto bytes = std::size_t(frame.fields[field]);
        if (inbox.size() - at < bytes) return frame;
        *part = inbox.substr(at, bytes);
        at += bytes;
    }
    frame.size = at;
    return frame;
}

// A source's result as the parent prints and writes it.
struct SourceResult {
    std::string report;  // what the verify printed
    std::optional<VerifyOutcome> outcome;
    std::string failure;  // why there is no outcome
};

SourceResult ResultOf(const Frame& frame) {
    SourceResult result{std::string(frame.report), std::nullopt, {}};
    if (!frame.fields[kHasOutcome]) {
        result.failure = "the worker gave no outcome";
        return result;
    }
    VerifyOutcome outcome;
    outcome.status = int(frame.fields[kStatus]);
    outcome.returnCode = int(frame.fields[kReturnCode]);
    outcome.lines = int(frame.fields[kLines]);
    outcome.model = frame.model;
    if (DecodeRecords(frame.records, outcome.records, result.failure, XrefForm::Stored)) result.outcome = std::move(outcome);
    return result;
}

void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

class WorkerStarter;

// One worker process: it verifies source after source, each handed over on
// its channel, and prints each one's report into its output file, which the
// parent reads only when the worker ends in the middle of a source. It holds
// the next source beside the one in hand, so it never waits for the parent
// between two.
struct Worker {
    pid_t pid = -1;
    int channel = -1;   // sources out, frames in; -1 once the worker is done with
    int outputFd = -1;  // the worker's standard output: the report of the source in hand so far
    int exitFd = -1;    // readable once the process has ended (-1: unknown, wait for it)
    bool exited = false;
    WorkerStarter* starter = nullptr;   // that forked it; null: a child of this process
    std::deque<std::size_t> sources;    // handed over: the one in hand first, then those it holds
    std::chrono::steady_clock::time_point started;  // of the source in hand
    std::string inbox;                  // what came of the source in hand
    std::string stopped;                // why the parent stopped it (a limit it passed)
    long keptKiB = 0;                   // resident memory kept from the sources before
    bool retiring = false;              // takes no more sources: let go once those it holds are done

    bool Busy() const { return channel >= 0 && !sources.empty(); }
    bool Idle() const { return channel >= 0 && sources.empty(); }
    // May be handed another source beside those it holds (`held` at most).
    bool Takes(std::size_t held) const { return channel >= 0 && !retiring && sources.size() < held; }
    // A worker whose channel is done may still be tearing its memory down:
    // the parent reaps it once it has ended rather than wait for it, and
    // goes on with the other workers meanwhile.
    bool Finished() const { return channel < 0 && (exited || exitFd < 0); }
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

// The two ends a worker gets: its output file (a memory file of which the
// parent keeps a descriptor, to read the report so far of a worker that
// ends in the middle of a source) and its end of the channel. The parent's
// descriptors are closed on exec.
struct WorkerEnds {
    int output = -1;
    int channel[2] = {-1, -1};  // the parent's end, the worker's

    bool Open(std::string& error) {
        output = memfd_create("verify-report", MFD_CLOEXEC);
        if (output < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
            error = std::strerror(errno);
            CloseAll();
            return false;
        }
        return true;
    }
    // The worker's end, once it holds it (or failed to start).
    void CloseWorkerEnd() { CloseOnce(channel[1]); }
    void CloseAll() {
        for (int* fd : {&output, &channel[0], &channel[1]}) CloseOnce(*fd);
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
bool BecomeChild(pid_t parent, int outputFd, int channelFd) {
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent && dup2(outputFd, STDOUT_FILENO) >= 0 &&
           dup2(channelFd, kChannelFd) >= 0;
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
// catalogue once and forks the workers from that state, so a worker pays for
// neither, also one that replaces a worker that ended.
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

    // A worker with the given ends; -1 when the starter is gone (then it is
    // stopped).
    pid_t Fork(const WorkerEnds& ends) {
        const int fds[2] = {ends.output, ends.channel[1]};
        return Answer(SendMessage(socket_, "fork", fds, 2));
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

// Starts a worker: forked by the starter while it runs, else by exec.
bool StartWorker(const VerifyRequest& request, WorkerStarter& starter, Worker& worker, std::string& error) {
    WorkerEnds ends;
    if (!ends.Open(error)) return false;
    pid_t pid = starter.Running() ? starter.Fork(ends) : -1;
    const bool forked = pid > 0;
    if (!forked) pid = ExecSelf(request, {kVerifyWorkerCommand}, ends.output, ends.channel[1], error);
    ends.CloseWorkerEnd();
    if (pid < 0) {
        ends.CloseAll();
        return false;
    }
    worker = Worker{};
    worker.pid = pid;
    worker.channel = ends.channel[0];
    worker.outputFd = ends.output;
    worker.exitFd = ExitDescriptor(pid);
    worker.starter = forked ? &starter : nullptr;
    return true;
}

// The parent is done with a worker's channel: the worker ends when it reads
// the end, or has ended already.
void EndChannel(Worker& worker) {
    if (worker.channel >= 0) close(worker.channel);
    worker.channel = -1;
}

bool SendAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(std::size_t(n));
    }
    return true;
}

// Hands source `index` to a worker, in hand when it was idle, else next after
// those it holds; one that cannot take it is done with, the source with it.
void Hand(const VerifyRequest& request, Worker& worker, std::size_t index) {
    if (worker.sources.empty()) worker.started = std::chrono::steady_clock::now();
    worker.sources.push_back(index);
    std::string message = request.sources[index];
    message += '\0';
    if (!SendAll(worker.channel, message)) EndChannel(worker);
}

// A whole frame a worker handed over for a source, not yet decoded.
struct ArrivedFrame {
    std::size_t source;
    std::string bytes;
};

// Takes what came on a busy worker's channel; each whole frame is the result
// of the source in hand, added to `arrived`, and the worker goes on with the
// next it holds. A worker that kept more memory than `recycleKiB` from its
// sources takes no more and is done with once those it holds are done, so
// the sources after them start in a fresh one.
void Receive(Worker& worker, long recycleKiB, std::vector<ArrivedFrame>& arrived) {
    char buffer[65536];
    const ssize_t n = read(worker.channel, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
        EndChannel(worker);
        return;
    }
    worker.inbox.append(buffer, std::size_t(n));
    for (;;) {
        const Frame frame = FrameAt(worker.inbox);
        // A frame the worker had no source for is as malformed as a broken one.
        if (frame.malformed || (!worker.Busy() && !worker.inbox.empty())) {
            worker.stopped = "the worker's outcome is malformed";
            kill(worker.pid, SIGKILL);
            EndChannel(worker);
            return;
        }
        if (!frame.size) return;
        worker.keptKiB = long(frame.fields[kKeptKiB]);
        ArrivedFrame& taken = arrived.emplace_back(ArrivedFrame{worker.sources.front(), {}});
        if (frame.size == worker.inbox.size()) {
            taken.bytes.swap(worker.inbox);
        } else {
            taken.bytes.assign(worker.inbox, 0, frame.size);
            worker.inbox.erase(0, frame.size);
        }
        worker.sources.pop_front();
        worker.started = std::chrono::steady_clock::now();
        worker.retiring |= worker.keptKiB > recycleKiB;
        if (worker.retiring && worker.sources.empty()) {
            EndChannel(worker);
            return;
        }
    }
}

// The first `size` bytes of the file `fd` (fewer when it is shorter).
std::string ReadFileStart(int fd, std::size_t size) {
    std::string text(size, '\0');
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = pread(fd, text.data() + at, text.size() - at, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += std::size_t(n);
    }
    text.resize(at);
    return text;
}

// All that was written to `fd`, a file.
std::string ReadAll(int fd) {
    struct stat file {};
    return ReadFileStart(fd, fstat(fd, &file) == 0 && file.st_size > 0 ? std::size_t(file.st_size) : 0);
}

// Reaps an ended worker; the result of the source it had in hand, if any:
// its report so far and why it has none.
std::optional<SourceResult> FinishWorker(Worker& worker) {
    int status = 0;
    bool waited = true;
    if (worker.starter)
        waited = worker.starter->Wait(worker.pid, status);
    else
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
    if (worker.exitFd >= 0) close(worker.exitFd);
    std::optional<SourceResult> result;
    if (!worker.sources.empty()) {
        result = SourceResult{ReadAll(worker.outputFd), std::nullopt, {}};
        if (!worker.stopped.empty())
            result->failure = worker.stopped;
        else if (!waited)
            result->failure = "the process that started its worker ended";
        else if (WIFSIGNALED(status))
            result->failure = "the worker ended with signal " + std::to_string(WTERMSIG(status));
        else
            result->failure = "the worker gave no outcome";
    }
    close(worker.outputFd);
    return result;
}

// The resident memory of process `pid` (0: this one) in KiB; 0 when it cannot be read.
long ResidentKiB(pid_t pid) {
    char path[64];
    if (pid > 0)
        std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    else
        std::snprintf(path, sizeof path, "/proc/self/statm");
    FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    long size = 0, resident = 0;
    const bool read = std::fscanf(file, "%ld %ld", &size, &resident) == 2;
    std::fclose(file);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Stops a worker whose source has passed a limit; its channel then ends as
// for any worker. The memory a worker kept from the sources before is not
// counted against the source in hand.
void EnforceLimits(const VerifyRequest& request, Worker& worker) {
    if (!worker.Busy() || !worker.stopped.empty()) return;
    const auto elapsed = std::chrono::steady_clock::now() - worker.started;
    if (elapsed > std::chrono::seconds(request.timeLimitSeconds))
        worker.stopped = "it passed the time limit of " + std::to_string(request.timeLimitSeconds) + " s";
    else if (ResidentKiB(worker.pid) - worker.keptKiB > long(request.memoryLimitMiB) * 1024)
        worker.stopped = "it passed the memory limit of " + std::to_string(request.memoryLimitMiB) + " MiB";
    if (!worker.stopped.empty()) kill(worker.pid, SIGKILL);
}

// Descriptors held back from the workers for the writer thread, which opens
// the models' files: given back once a worker could not be started (the
// process has then no descriptor to spare but these), so the workers take
// all the process may open but what one model's file needs.
class DescriptorReserve {
public:
    DescriptorReserve() {
        for (int& fd : fds_) fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    ~DescriptorReserve() { Release(); }
    DescriptorReserve(const DescriptorReserve&) = delete;
    DescriptorReserve& operator=(const DescriptorReserve&) = delete;
    void Release() {
        for (int& fd : fds_)
            if (fd >= 0) close(std::exchange(fd, -1));
    }

private:
    int fds_[4];  // a model's output: its folder walked, its file and the lock's
};

// How often the workers are looked at for their limits.
constexpr auto kLimitInterval = std::chrono::milliseconds(250);

// Verifies every source in up to `jobs` workers, each taking source after
// source; `done` gets each result as it comes, with its index. A worker that
// ends in the middle of a source (a crash, a limit) fails that source alone:
// a fresh worker takes the rest, those it held included. One that kept more
// than a quarter of the memory limit from its sources is let go after those
// it holds and replaced.
// Fewer workers than asked for are not a failure: the sources wait for those
// that started, and fail only while no worker can be started at all.
template <class Done>
void RunWorkers(const VerifyRequest& request, WorkerStarter& starter, DescriptorReserve& reserve, Done done) {
    const long recycleKiB = long(request.memoryLimitMiB) * 1024 / 4;
    const std::size_t count = request.sources.size();
    std::vector<Worker> workers;
    std::size_t next = 0;
    // Sources a worker held when it ended, handed again before the next ones.
    std::deque<std::size_t> again;
    const auto remaining = [&] { return again.size() + (count - next); };
    const auto take = [&] {
        if (again.empty()) return next++;
        const std::size_t index = again.front();
        again.pop_front();
        return index;
    };
    // The workers the system lets this run have: a start that fails (no
    // descriptors, no processes left) while others run lowers it to those,
    // and the rest of the sources wait for them.
    std::size_t jobs = std::size_t(request.jobs);
    auto checked = std::chrono::steady_clock::now();
    // Each idle worker gets a source in hand first; then, while more sources
    // are left than there are workers, each gets the next to hold (at the end
    // of the run a source waits for the first worker to be free instead).
    const auto handOut = [&] {
        const std::size_t live = std::size_t(std::count_if(workers.begin(), workers.end(), [](const Worker& w) { return w.channel >= 0; }));
        for (std::size_t held = 1; held <= 2; ++held)
            for (Worker& w : workers)
                if (w.Takes(held) && remaining() > (held == 1 ? 0 : live)) Hand(request, w, take());
    };
    std::vector<ArrivedFrame> arrived;
    while (remaining() > 0 || !workers.empty()) {
        handOut();
        std::size_t live = std::size_t(std::count_if(workers.begin(), workers.end(), [](const Worker& w) { return w.channel >= 0; }));
        while (remaining() > 0 && live < jobs) {
            Worker worker;
            std::string error;
            if (StartWorker(request, starter, worker, error)) {
                Hand(request, worker, take());
                workers.push_back(std::move(worker));
                ++live;
            } else if (live > 0) {
                jobs = live;
                reserve.Release();
            } else {  // a source fails only when no worker at all can take it
                done(take(), SourceResult{{}, std::nullopt, "cannot start a worker: " + error});
            }
        }
        handOut();
        if (remaining() == 0)
            for (Worker& w : workers)
                if (w.Idle()) EndChannel(w);
        std::vector<pollfd> fds;
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < workers.size(); ++i) {
            const Worker& w = workers[i];
            const int fd = w.Busy() ? w.channel : w.channel < 0 && w.exitFd >= 0 && !w.exited ? w.exitFd : -1;
            if (fd < 0) continue;
            fds.push_back({fd, POLLIN, 0});
            owners.push_back(i);
        }
        if (!fds.empty() && poll(fds.data(), fds.size(), int(kLimitInterval.count())) < 0 && errno != EINTR) break;
        if (const auto now = std::chrono::steady_clock::now(); now - checked >= kLimitInterval) {
            for (Worker& w : workers) EnforceLimits(request, w);
            checked = now;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Worker& w = workers[owners[i]];
            if (fds[i].fd == w.exitFd) w.exited = true;
            else if (w.Busy()) Receive(w, recycleKiB, arrived);
        }
        // A worker that was idle gets its next source before the parent
        // decodes what it handed over: the decode (and a writer that is
        // behind) never keeps a worker waiting.
        handOut();
        for (ArrivedFrame& frame : arrived) done(frame.source, ResultOf(FrameAt(frame.bytes)));
        arrived.clear();
        for (auto it = workers.begin(); it != workers.end();) {
            if (!it->Finished()) {
                ++it;
                continue;
            }
            const std::deque<std::size_t> held = it->sources;
            if (std::optional<SourceResult> result = FinishWorker(*it)) done(held.front(), std::move(*result));
            // Those it held but had not begun go to the next workers, before
            // the sources not handed yet.
            again.insert(again.begin(), held.begin() + std::ptrdiff_t(std::min<std::size_t>(held.size(), 1)), held.end());
            it = workers.erase(it);
        }
    }
}

// Totals of the run, printed at the end. A source verified whose records
// or model were not written counts as not written, whatever its status.
struct Summary {
    int sources = 0, good = 0, relaxed = 0, bad = 0, notWritten = 0, lines = 0, worst = 0;

    void Add(const SourceResult& result, bool written) {
        ++sources;
        if (!result.outcome) {
            ++bad;
            worst = 2;
            return;
        }
        const VerifyOutcome& o = *result.outcome;
        (!written ? notWritten : o.status == 1 ? good : o.status == 3 ? relaxed : bad) += 1;
        lines += o.lines;
        worst = std::max(worst, written ? o.returnCode : 2);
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
    auto repository = Repository::Open(path, model, error, mode, cfg->GetProjectPath().ToConstChar());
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

// Sources waiting for the writer at most: enough for the writer to group
// many into one commit, few enough that waiting records stay small (a few
// megabytes).
constexpr std::size_t kWaitingSources = 64;
// A writer faster than the workers waits this long after a source comes for
// others to join it (up to a full queue): a commit, its sync and the work of
// a transaction are paid once for the group, and the index pages the group's
// sources share are written to the log once, not once a source (half the
// page writes of groups formed in 30 ms at one job). The reports come late
// by this much at most.
constexpr std::size_t kGroupSources = kWaitingSources;
constexpr auto kGroupPatience = std::chrono::milliseconds(100);

// A source's model beside its records: written into a temporary file of the
// pending form before the group's commit (a full disk fails the source
// before its records are written), closed (a group of 64 holds one
// descriptor each, the file's lock), named as pending in the commit that
// holds the records with its identity, renamed over the model only once that
// commit has returned and the row is still this run's, and dropped when the
// records were not written or a later verify's row replaced this one. So a
// failed write leaves model and records both as they were, and a process
// that ends between the commit and the rename leaves the rename to the next
// open of the workspace. A source now without a model (it no longer parses
// cleanly) loses the model of its earlier run the same way, confined to the
// project folder and only when it is the model the rows named.
class ModelOutput {
public:
    // False, with the reason in `failure`, when the model cannot be written.
    // `tag`: that of the workspace's pending temporaries.
    bool Prepare(const std::string& source, const std::string& bytes, const std::string& tag) {
        pending_.model = ModelPath(NormalProjectPath(String(source)).ToConstChar());
        if (bytes.empty()) return true;  // no model: the records name the source
        const repository_sql::ModelIdentity identity = repository_sql::IdentityOfModel(bytes);
        pending_.size = identity.size;
        pending_.hash = identity.hash;
        file_ = std::make_unique<OutputFile>();
        if (file_->Open(cfg->GetProjectPath().ToConstChar(), String(pending_.model), true, OutputStart::Empty, tag)) {
            file_->Write(bytes.data(), bytes.size());
            if (file_->Close()) {
                pending_.temporary = file_->TemporaryName();
                return true;
            }
        }
        failure_ = file_->Failure();
        file_.reset();
        return false;
    }
    const PendingModel* Pending() const { return &pending_; }
    // The records were committed and the pending row is this run's: the
    // model into place. False when it could not be renamed.
    bool Place() {
        const bool placed = file_ && file_->Commit();
        if (file_ && !placed) failure_ = file_->Failure();
        file_.reset();
        return placed;
    }
    // The records were not written, or a later run's model stands: this one is dropped.
    void Drop() { file_.reset(); }
    const std::string& Failure() const { return failure_; }
    void NoteFailure(const std::string& failure) { failure_ = failure; }

private:
    PendingModel pending_;
    std::unique_ptr<OutputFile> file_;
    std::string failure_;
};

// The project folder's path from the workspace's folder (which lies in it).
std::string ProjectFromWorkspace(const std::string& workspace) {
    const std::string folder = RealPath(std::filesystem::path(workspace).parent_path().string());
    const std::string project = RealPath(cfg->GetProjectPath().ToConstChar());
    const std::string relative = std::filesystem::path(project).lexically_relative(folder).string();
    return relative.empty() ? std::string(".") : relative;
}

// The writer thread's side of a run: it takes the sources waiting as a group,
// writes them in one transaction on a connection of its own with their
// models, and only then prints each source's outcome, in order, so no source
// is reported written before its commit has returned.
class SourceWriter {
public:
    SourceWriter(const VerifyRequest& request, Repository& repository, std::string pendingTag)
        : request_(request), repository_(repository), progress_(request.sources.size()),
          pendingTag_(std::move(pendingTag)),
          killBeforeRenames_(std::getenv("ZIVO_TEST_KILL_BEFORE_RENAMES") != nullptr),
          stopBeforeCommit_(std::getenv("ZIVO_TEST_STOP_BEFORE_COMMIT") != nullptr) {}

    void Run(BoundedQueue<PendingSource>& queue) {
        for (std::vector<PendingSource> group; !(group = queue.TakeGroup(kGroupSources, kGroupPatience)).empty();) {
            std::vector<ModelOutput> models(group.size());
            std::vector<ProgramWrite> writes;
            for (std::size_t i = 0; i < group.size(); ++i)
                if (const ProgramRecords* records = group[i].Records();
                    records && models[i].Prepare(request_.sources[group[i].index], group[i].result.outcome->model,
                                                 pendingTag_))
                    writes.push_back({records, false, {}, {}, models[i].Pending()});
            // A test's pause point: the group's pending temporaries are written, nothing is committed.
            if (stopBeforeCommit_ && !writes.empty()) raise(SIGSTOP);
            if (!writes.empty()) repository_.WritePrograms(writes);
            // A test's kill point: the group's rows and pending models are committed, nothing is renamed.
            if (killBeforeRenames_ && !writes.empty()) raise(SIGKILL);
            std::vector<const ProgramWrite*> written(group.size());
            PlaceModels(group, models, writes, written);
            for (std::size_t i = 0; i < group.size(); ++i) Report(group[i], written[i], models[i].Failure());
            std::fflush(stdout);  // a group's reports at once, after its commit
        }
    }
    const Summary& Totals() const { return summary_; }
    bool Written() const { return written_; }

private:
    // Renames the models of the sources whose records were written (drops
    // the others') and drops their pending rows; `written` gets each
    // source's write, null when it had none.
    void PlaceModels(const std::vector<PendingSource>& group, std::vector<ModelOutput>& models,
                     const std::vector<ProgramWrite>& writes, std::vector<const ProgramWrite*>& written) {
        std::vector<ModelToSettle> settled;
        std::vector<std::size_t> of;  // the group's index of each settled model
        auto write = writes.begin();
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (!group[i].Records() || !models[i].Failure().empty()) continue;
            written[i] = &*write++;
            if (!written[i]->written) {
                models[i].Drop();
                continue;
            }
            const PendingModel& pending = *models[i].Pending();
            settled.push_back({written[i]->records->source, pending.model, pending.temporary,
                               [&model = models[i]] { return model.Place(); }});
            of.push_back(i);
        }
        if (settled.empty()) return;
        std::string error;
        // Rows left by a failure here are finished by the next open.
        if (!repository_.SettleModels(settled, cfg->GetProjectPath().ToConstChar(), error)) {
            std::fprintf(stderr, "zvanalyze: warning: the workspace still names models as pending: %s\n",
                         error.c_str());
            return;
        }
        for (std::size_t k = 0; k < settled.size(); ++k) {
            ModelOutput& model = models[of[k]];
            if (settled[k].outcome == ModelToSettle::Outcome::Superseded) model.Drop();
            else if (settled[k].outcome == ModelToSettle::Outcome::Failed && model.Failure().empty())
                model.NoteFailure(settled[k].model + ": not put in place");
        }
    }

    void Report(const PendingSource& pending, const ProgramWrite* write, const std::string& modelFailure) {
        const std::string& source = request_.sources[pending.index];
        const SourceResult& result = pending.result;
        std::printf("--- verify %s\n%s", source.c_str(), result.report.c_str());
        std::string error;
        bool written = result.outcome.has_value();
        if (!result.outcome) {
            std::printf("zvanalyze: %s was not verified: %s\n", source.c_str(), result.failure.c_str());
        } else if (!modelFailure.empty()) {
            std::printf("zvanalyze: the model of %s was not written: %s\n", source.c_str(), modelFailure.c_str());
            written = false;
        } else if (!write->written) {
            std::printf("zvanalyze: %s\n", write->error.c_str());
            written = false;
        } else if (!request_.objects.empty() && !KeepDiagnostics(request_, pending.index, result.report, error)) {
            std::printf("zvanalyze: %s\n", error.c_str());
            written_ = false;
        }
        written_ = written_ && (written || !result.outcome);
        if (write)
            for (const ProgramClash& clash : write->clashes)
                std::printf("zvanalyze: warning: %s defines the program %s, which %s defines as well; the records "
                            "of each source are kept apart\n",
                            write->records->source.c_str(), clash.program.c_str(), clash.otherSource.c_str());
        summary_.Add(result, written || !result.outcome);
        progress_.Step(++reported_, source);
    }

    const VerifyRequest& request_;
    Repository& repository_;
    Summary summary_;
    bool written_ = true;
    std::size_t reported_ = 0;
    const Progress progress_;
    const std::string pendingTag_;
    const bool killBeforeRenames_;
    const bool stopBeforeCommit_;
};

// Starts the writer thread; a test sets ZIVO_TEST_NO_WRITER_THREAD to have it
// fail as it does when the process limit leaves no thread to start.
std::thread StartWriter(SourceWriter& writer, BoundedQueue<PendingSource>& queue) {
    if (std::getenv("ZIVO_TEST_NO_WRITER_THREAD"))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread([&writer, &queue] { writer.Run(queue); });
}

}  // namespace

int RunVerify(const VerifyRequest& request) {
    // The starter loads its libraries while this process opens the workspace.
    WorkerStarter starter;
    starter.Start(request);
    Repository::SetUpProcess();
    auto repository = OpenWorkspace(request.workspace, Repository::Access::Write);
    if (!repository) return 2;
    repository->PrepareGroups();  // before the workers take the descriptors
    // No other process's open puts this run's models in place or takes its temporaries.
    const std::string pendingTag = repository->HoldModels(ProjectFromWorkspace(request.workspace));
    const auto started = std::chrono::steady_clock::now();
    // Every source is verified in a worker process, also with one job, so a
    // source that crashes its worker or passes a limit fails alone. A worker
    // verifies source after source, each from the state a fresh worker has
    // (its nodes in an arena of their own, the run state reset), so what is
    // written never depends on the jobs or on the sources before.
    // Reports are printed and records written in the order the sources were
    // named, whichever worker ends first; the writing runs on a thread of its
    // own (the connection is used by that thread alone) while this one goes
    // on reading and decoding the workers' outcomes.
    DescriptorReserve reserve;
    SourceWriter writer(request, *repository, pendingTag);
    BoundedQueue<PendingSource> queue(kWaitingSources);
    std::thread writing;
    try {
        writing = StartWriter(writer, queue);
    } catch (const std::system_error& e) {
        // No worker has started yet; the starter ends as the run returns.
        std::fprintf(stderr, "zvanalyze: cannot start the thread that writes the workspace: %s\n",
                     e.code().message().c_str());
        return 2;
    }
    std::vector<std::optional<SourceResult>> results(request.sources.size());
    std::size_t handed = 0;
    RunWorkers(request, starter, reserve, [&](std::size_t index, SourceResult result) {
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
    repository->FinishModels();
    const Summary& summary = writer.Totals();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string notWritten =
        summary.notWritten ? ", " + std::to_string(summary.notWritten) + " not written" : std::string();
    std::printf("verified %d sources: %d good, %d relaxed, %d bad%s; %d lines; %.2f seconds\n", summary.sources,
                summary.good, summary.relaxed, summary.bad, notWritten.c_str(), summary.lines, seconds);
    return writer.Written() ? summary.worst : 2;
}

namespace {

// The next source the parent hands over (each ends in a NUL), read through
// `pending`; false at the end of the channel.
bool NextSource(std::string& pending, std::string& source) {
    for (;;) {
        const std::size_t end = pending.find('\0');
        if (end != std::string::npos) {
            source.assign(pending, 0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        const ssize_t n = read(kChannelFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buffer, std::size_t(n));
    }
}

// What this worker printed for the source, taken out of its output file,
// which then starts empty for the next source.
std::string TakeReport() {
    std::fflush(stdout);
    const off_t size = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    std::string report = ReadFileStart(STDOUT_FILENO, size > 0 ? std::size_t(size) : 0);
    if (ftruncate(STDOUT_FILENO, 0) == 0) std::fseek(stdout, 0, SEEK_SET);
    return report;
}

// One source with its records; false when the language libraries cannot be used.
bool VerifySource(const std::string& source, VerifyOneFn verifyOne, VerifyOutcome& outcome) {
    if (!verifyOne(source, outcome)) return false;
    int malformed = 0;
    outcome.records = RecordsFromErd(*Erd, NormalProjectPath(String(source)).ToConstChar(), &malformed);
    outcome.records.xref = TakeCollectedXref();
    // A relation that cannot be written fails the source; it is never dropped unseen.
    if (malformed > 0) {
        std::printf("zvanalyze: %d relations of %s cannot be written\n", malformed, source.c_str());
        outcome.returnCode = 2;
    }
    return true;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

int RunVerifyWorker(VerifyOneFn verifyOne) {
    const long startKiB = ResidentKiB(0);
    const unsigned firstNode = CNode::NextCreated();
    std::string pending, source;
    while (NextSource(pending, source)) {
        VerifyOutcome outcome;
        std::string report;
        bool verified;
        {
            // The source's nodes go with it, and are numbered as in a fresh worker.
            CNode::RestartNumbering(firstNode);
            NodeArena arena;
            NodeArena::Scope scope(arena);
            verified = VerifySource(source, verifyOne, outcome);
            report = TakeReport();
        }
        const long keptKiB = std::max(0L, ResidentKiB(0) - startKiB);
        if (!WriteAll(kChannelFd, EncodeFrame(verified ? &outcome : nullptr, report, keptKiB))) return 2;
        KeepXrefRoom(outcome.records.xref);  // the next source's texts are written into it
    }
    return 0;
}

int RunVerifyStarter(VerifyOneFn verifyOne) {
    std::string request;
    int fds[2];
    const pid_t self = getpid();
    while (ReceiveMessage(kChannelFd, request, fds)) {
        std::string answer = "-1";
        const std::string_view text = request;
        if (text == "fork" && fds[0] >= 0 && fds[1] >= 0) {
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                if (!BecomeChild(self, fds[0], fds[1])) _exit(127);
                close(fds[0]);
                close(fds[1]);
                std::exit(RunVerifyWorker(verifyOne));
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
        if (!SendMessage(kChannelFd, answer)) break;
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
