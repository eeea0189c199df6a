#pragma once
// Crash-report set-up. When a language library loads, a static
// CrashReportSetup prepares what a report of a fatal signal needs: the report
// folder (the user's temporary folder, where each report gets a new name of
// its own: never beside the executable, where a program run as root would
// write into the installation), a time base, and a
// fatal-signal handler that writes the report with the backtrace of the
// failing thread. One library per process claims that work through an
// in-process marker; the others find it claimed and leave the handler alone.
// The handler only does async-signal-safe work: everything it reads is
// prepared here beforehand.
#include "VAZ/Common/Export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class VAZ_API CrashReportSetup {
public:
    CrashReportSetup();
    ~CrashReportSetup();
    CrashReportSetup(const CrashReportSetup&) = delete;
    CrashReportSetup& operator=(const CrashReportSetup&) = delete;

    // True for the object whose library claimed the process.
    bool ClaimedProcess() const { return claimed_; }

private:
    bool claimed_ = false;
};

// The folder reports go to, given the temporary folder `temporary` (TMPDIR's
// value): "/tmp/" when it is empty or not an absolute path; with a trailing "/".
VAZ_API std::string CrashReportFolderIn(std::string_view temporary);

// The report folder of this process; empty when it would not fit.
VAZ_API const char* CrashReportFolder();

// Makes a new report in `folder` (ending in "/") for the process `pid`:
// "CrashReport-PID.txt", else "CrashReport-PID-2.txt" and on, each created
// exclusively (no link followed, mode 0600), so that neither a file another
// user put at the name nor an earlier report is written over. Its
// descriptor, with the name in `name` (`room` bytes); -1 and an empty name
// when none could be made. Async-signal-safe.
VAZ_API int OpenCrashReport(const char* folder, long pid, char* name, std::size_t room);

// The per-process marker: the first caller gets true until it releases the
// marker; every other caller gets false.
VAZ_API bool ClaimCrashReportMarker();
VAZ_API void ReleaseCrashReportMarker();
VAZ_API bool CrashReportMarkerClaimed();

// Time base, taken when the process was claimed: wall-clock time (nanoseconds
// since the epoch, UTC and local) minus the monotonic clock, so that a
// monotonic reading maps to wall-clock time without calling the time zone
// code (which a signal handler must not).
struct CrashTimeBase {
    std::int64_t utcOffset = 0;    // ns
    std::int64_t localOffset = 0;  // ns, the zone's offset included
};
VAZ_API CrashTimeBase CrashReportTimeBase();

// Writes the report of `signal` (with the faulting address, when known) to
// `fd`: the signal, the program, the local time and the backtrace of the
// calling thread. Async-signal-safe; the fatal-signal handler calls it.
VAZ_API void WriteCrashReport(int fd, int signal, const void* faultAddress);
