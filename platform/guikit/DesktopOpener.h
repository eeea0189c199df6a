#pragma once
// Hands a file or folder to the program the desktop has for it (the
// desktop's own association, through QDesktopServices: no shell, no
// command line of ours). Behind an interface so that tests and the scenario
// driver record what would be opened instead of starting programs.
#include "guikit/Export.h"

#include <QString>
#include <QStringList>

class GUIKIT_API DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // False when the desktop has no program for it or could not start one.
    virtual bool Open(const QString& path) = 0;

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
    bool Open(const QString& path) override {
        handed << path;
        return answer;
    }
    QStringList handed;
    bool answer = true;
};

enum class DesktopOpenResult { Opened, Missing, NoProgram };

// Opens an existing file or folder with the current opener.
GUIKIT_API DesktopOpenResult OpenOnDesktop(const QString& path);
