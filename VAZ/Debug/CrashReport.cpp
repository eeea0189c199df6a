#include "VAZ/Debug/CrashReport.h"

#include "baselib/DataPath.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr char kReportStem[] = "CrashReport-";
constexpr char kReportExtension[] = ".txt";
// Names tried before a report is given up (each taken by another file).
constexpr unsigned kReportAttempts = 100;
constexpr int kSectionDashes = 86;
constexpr int kMaxFrames = 128;
constexpr std::size_t kAltStackSize = 64 * 1024;

struct FatalSignal {
    int number;
    const char* name;
};
constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"},
    {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"}, {SIGSYS, "SIGSYS"},
};
constexpr std::size_t kSignalCount = std::size(kFatalSignals);

// Everything the handler reads is prepared here beforehand: it may not
// allocate, format with the C library or consult the time zone.
char programPath[PATH_MAX];
char reportFolder[PATH_MAX];
char reportPath[PATH_MAX];  // the report written, once written
CrashTimeBase timeBase;
std::atomic<bool> markerClaimed{false};
int instances = 0;

struct sigaction previousActions[kSignalCount];
bool handlerInstalled = false;
void* altStack = nullptr;

const char* SignalName(int signal) {
    for (const FatalSignal& s : kFatalSignals) {
        if (s.number == signal) return s.name;
    }
    return "signal";
}

std::int64_t Nanoseconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// ---------------------------------------------------------------- signal-safe output

constexpr int kMaxDigits = 24;

// The decimal digits of `value`, the last first; their count.
int DigitsBackwards(unsigned long long value, char (&digits)[kMaxDigits]) {
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    return n;
}

// Buffered output to a descriptor with nothing but write(2).
class SafeWriter {
public:
    explicit SafeWriter(int fd) : fd_(fd) {}
    ~SafeWriter() { Flush(); }
    SafeWriter(const SafeWriter&) = delete;
    SafeWriter& operator=(const SafeWriter&) = delete;

    SafeWriter& Text(const char* text) {
        while (*text) Char(*text++);
        return *this;
    }
    SafeWriter& Char(char c) {
        if (used_ == sizeof(buffer_)) Flush();
        buffer_[used_++] = c;
        return *this;
    }
    SafeWriter& Repeat(char c, int count) {
        while (count-- > 0) Char(c);
        return *this;
    }
    // Decimal, at least `width` digits (zero-padded).
    SafeWriter& Number(unsigned long long value, int width = 1) {
        char digits[kMaxDigits];
        int n = DigitsBackwards(value, digits);
        Repeat('0', width - n);
        while (n) Char(digits[--n]);
        return *this;
    }
    SafeWriter& Hex(std::uintptr_t value) {
        Text("0x");
        for (int shift = int(sizeof(value) * 8) - 4; shift >= 0; shift -= 4) {
            Char("0123456789abcdef"[(value >> shift) & 0xF]);
        }
        return *this;
    }
    void Flush() {
        for (std::size_t done = 0; done < used_;) {
            const ssize_t n = write(fd_, buffer_ + done, used_ - done);
            if (n > 0) done += std::size_t(n);
            else if (!(n < 0 && errno == EINTR)) break;
        }
        used_ = 0;
    }

private:
    int fd_;
    std::size_t used_ = 0;
    char buffer_[512];
};

// "01 ------..." between the sections of the report.
void SectionLine(SafeWriter& out, int section) {
    out.Number(unsigned(section), 2).Char(' ').Repeat('-', kSectionDashes).Char('\n');
}

// Local wall-clock time from the time base, as "YYYY-MM-DD hh:mm:ss".
void LocalTime(SafeWriter& out) {
    const std::int64_t seconds = (Nanoseconds(CLOCK_MONOTONIC) + timeBase.localOffset) / 1'000'000'000;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
    out.Number(std::uint64_t(year), 4).Char('-').Number(std::uint64_t(month), 2).Char('-');
    out.Number(std::uint64_t(day), 2).Char(' ').Number(std::uint64_t(rest / 3600), 2).Char(':');
    out.Number(std::uint64_t(rest / 60 % 60), 2).Char(':').Number(std::uint64_t(rest % 60), 2);
}

// What the user sees on the terminal in place of a message box.
void FatalNotice() {
    SafeWriter out(STDERR_FILENO);
    out.Text("Unexpected problem detected in the program \"").Text(programPath).Text("\".\n");
    if (reportPath[0]) out.Text("See the report file \"").Text(reportPath).Text("\" for more info.\n");
}

// ---------------------------------------------------------------- the handler

std::size_t SlotOf(int signal) {
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (kFatalSignals[i].number == signal) return i;
    }
    return kSignalCount;
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    static std::atomic<bool> reporting{false};
    if (!reporting.exchange(true)) {  // one report, even when threads fail together
        if (reportFolder[0]) {
            const int fd = OpenCrashReport(reportFolder, long(getpid()), reportPath, sizeof reportPath);
            if (fd >= 0) {
                WriteCrashReport(fd, signal, info ? info->si_addr : nullptr);
                close(fd);
            }
        }
        FatalNotice();
    }
    // Hand the signal to what was there before (the default ends the process
    // with the signal). A fault returns and happens again under that action;
    // a sent signal is sent again.
    const std::size_t slot = SlotOf(signal);
    if (slot < kSignalCount) sigaction(signal, &previousActions[slot], nullptr);
    errno = savedErrno;
    if (!info || info->si_code <= 0 || signal == SIGABRT) raise(signal);
}

// The handler runs on its own stack, so a stack overflow is reported too;
// a thread that already has one keeps it.
void EnsureAltStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    altStack = std::malloc(kAltStackSize);
    if (!altStack) return;
    stack_t fresh{};
    fresh.ss_sp = altStack;
    fresh.ss_size = kAltStackSize;
    if (sigaltstack(&fresh, nullptr) != 0) {
        std::free(altStack);
        altStack = nullptr;
    }
}

void DropAltStack() {
    if (!altStack) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == altStack && !(current.ss_flags & SS_ONSTACK)) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(altStack);
    }
    altStack = nullptr;
}

void InstallHandler() {
    // The first backtrace loads the unwinder; do it now, not in the handler.
    // Asking for no frame loads it without walking the stack.
    void* frame[1];
    backtrace(frame, 0);
    EnsureAltStack();
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        sigaction(kFatalSignals[i].number, &action, &previousActions[i]);
    }
    handlerInstalled = true;
}

// Gives each signal back to its previous action, unless something else has
// replaced ours since.
void UninstallHandler() {
    if (!handlerInstalled) return;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        if (sigaction(kFatalSignals[i].number, nullptr, &current) == 0 &&
            (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnFatalSignal) {
            sigaction(kFatalSignals[i].number, &previousActions[i], nullptr);
        }
    }
    handlerInstalled = false;
    DropAltStack();
}

// ---------------------------------------------------------------- set-up

// The executable's path (empty when it cannot be read) and the user's
// temporary folder (empty when it would not fit).
void PreparePaths() {
    programPath[0] = reportFolder[0] = reportPath[0] = '\0';
    const std::string& executable = ExecutablePath();
    if (executable.size() < sizeof(programPath)) std::memcpy(programPath, executable.c_str(), executable.size() + 1);
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = CrashReportFolderIn(temporary ? temporary : "");
    if (folder.size() < sizeof(reportFolder)) std::memcpy(reportFolder, folder.c_str(), folder.size() + 1);
}

// Text put together in a fixed buffer, for the signal handler: false once
// it no longer fits.
class FixedText {
public:
    FixedText(char* out, std::size_t room) : out_(out), room_(room) { Put('\0'); }
    FixedText& Text(const char* text) {
        while (*text) Put(*text++);
        return *this;
    }
    FixedText& Number(unsigned long value) {
        char digits[kMaxDigits];
        for (int n = DigitsBackwards(value, digits); n;) Put(digits[--n]);
        return *this;
    }
    bool Fits() const { return fits_; }

private:
    void Put(char c) {
        if (used_ + 1 >= room_) {
            fits_ = false;
            return;
        }
        if (c) out_[used_++] = c;
        out_[used_] = '\0';
    }
    char* out_;
    std::size_t room_;
    std::size_t used_ = 0;
    bool fits_ = room_ > 0;
};

void PrepareTimeBase() {
    const std::int64_t monotonic = Nanoseconds(CLOCK_MONOTONIC);
    const std::int64_t utc = Nanoseconds(CLOCK_REALTIME);
    const std::time_t now = std::time_t(utc / 1'000'000'000);
    std::tm local{};
    const long zone = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
    timeBase.utcOffset = utc - monotonic;
    timeBase.localOffset = timeBase.utcOffset + std::int64_t(zone) * 1'000'000'000;
}

// One object per library; VAZ's is constructed first (the other language
// libraries link against it), so VAZ claims the process.
const CrashReportSetup vazCrashReportSetup;

}  // namespace

// ---------------------------------------------------------------- public

std::string CrashReportFolderIn(std::string_view temporary) {
    std::string folder(temporary.starts_with('/') ? temporary : std::string_view("/tmp"));
    if (folder.back() != '/') folder += '/';
    return folder;
}

const char* CrashReportFolder() { return reportFolder; }

int OpenCrashReport(const char* folder, long pid, char* name, std::size_t room) {
    for (unsigned attempt = 1; attempt <= kReportAttempts; ++attempt) {
        FixedText text(name, room);
        text.Text(folder).Text(kReportStem).Number(static_cast<unsigned long>(pid));
        if (attempt > 1) text.Text("-").Number(attempt);
        text.Text(kReportExtension);
        if (!text.Fits()) break;
        // A shared folder: whatever stands at the name (another user's file,
        // a link, an earlier report) is left alone and the next name tried.
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    if (room > 0) name[0] = '\0';
    return -1;
}

bool ClaimCrashReportMarker() { return !markerClaimed.exchange(true); }
void ReleaseCrashReportMarker() { markerClaimed.store(false); }
bool CrashReportMarkerClaimed() { return markerClaimed.load(); }

CrashTimeBase CrashReportTimeBase() { return timeBase; }

CrashReportSetup::CrashReportSetup() {
    if (instances++ != 0) return;
    PreparePaths();
    PrepareTimeBase();
    claimed_ = ClaimCrashReportMarker();
    if (claimed_) InstallHandler();
}

CrashReportSetup::~CrashReportSetup() {
    --instances;
    if (!claimed_) return;
    // The handler lives in this library, which may be about to go.
    UninstallHandler();
    ReleaseCrashReportMarker();
}

void WriteCrashReport(int fd, int signal, const void* faultAddress) {
    {
        SafeWriter out(fd);
        out.Text("Unexpected problem detected in the program \"").Text(programPath).Text("\".\n");
        SectionLine(out, 1);
        out.Text("Signal:  ").Number(unsigned(signal)).Text(" (").Text(SignalName(signal)).Text(")\n");
        out.Text("Address: ").Hex(reinterpret_cast<std::uintptr_t>(faultAddress)).Char('\n');
        out.Text("Process: ").Number(unsigned(getpid())).Char('\n');
        out.Text("Time:    ");
        LocalTime(out);
        out.Char('\n');
        SectionLine(out, 2);
        out.Text("Backtrace:\n");
    }
    void* frames[kMaxFrames];
    const int depth = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, depth, fd);
}
