#pragma once
// Hands a file or folder to the program the desktop has for it (the
// desktop's own association, through QDesktopServices: no shell, no
// command line of ours). Behind an interface so that tests and the scenario
// driver record what would be opened instead of starting programs.
#include "guikit/Export.h"

#include <QString>
#include <QStringList>

#include <functional>

class GUIKIT_API DesktopOpener {
public:
    // Runs when the program the desktop started for a file reports that it
    // could not open it (a launcher starts and then fails).
    using FailedLater = std::function<void()>;
    virtual ~DesktopOpener() = default;
    // False when the desktop has no program for it or could not start one.
    // `fragment` names a place in the file (a page's anchor), or nothing.
    virtual bool Open(const QString& path, const QString& fragment, const FailedLater& failedLater) = 0;

    // The opener in use: the desktop's unless one was set (null restores it).
    static DesktopOpener& Current();
    static void SetCurrent(DesktopOpener* opener);
};

// Stands in for the desktop while it lives (tests, the scenario driver):
// records what it is handed, starts nothing, answers `answer`.
class GUIKIT_API RecordingDesktop : public DesktopOpener {
public:
    RecordingDesktop() { SetCurrent(this); }
    ~RecordingDesktop() override { SetCurrent(nullptr); }
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;
    bool Open(const QString& path, const QString& fragment, const FailedLater& failedLater) override {
        handed << (fragment.isEmpty() ? path : path + QLatin1Char('#') + fragment);
        if (answer && failLater && failedLater) failedLater();
        return answer;
    }
    QStringList handed;
    bool answer = true;
    bool failLater = false;  // the program starts, then reports failure
};

enum class DesktopOpenResult { Opened, Missing, NoProgram };

// Opens an existing file or folder with the current opener.
GUIKIT_API DesktopOpenResult OpenOnDesktop(const QString& path, const QString& fragment = {},
                                           const DesktopOpener::FailedLater& failedLater = {});
