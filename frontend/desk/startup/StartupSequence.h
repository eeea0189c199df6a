#pragma once
// The start-up's choice of a workspace, apart from the window: the command
// line, the user's start choice ("OpenRecentWorkspace" or "PromptOnStart"
// with the remembered workspace file), the question about a remembered
// workspace that was deleted, the open-or-new prompt, and going round again
// while opening or creating fails.
#include "frontend/desk/Export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class OptionsDocument;

// Splits a command line text as the workbench always has: blanks and tabs
// outside double quotes end an argument, quotes toggle quoting and are
// dropped, two quotes with nothing between give one empty argument.
ZIVODESK_API QStringList SplitCommandLine(const QString& line);

// The start choice element of the user options and the workspace file it
// remembers.
struct StartChoice {
    QString onStart;    // "OpenRecentWorkspace", "PromptOnStart" or empty
    QString workspace;  // the remembered workspace file
};
ZIVODESK_API StartChoice ReadStartChoice(const OptionsDocument& userOptions);
// Records the prompt's check box ("Show at start-up") as the start choice;
// false when the document has no start choice element or cannot be saved.
ZIVODESK_API bool WriteStartChoice(OptionsDocument& userOptions, bool promptOnStart);
// Remembers the workspace opened last.
ZIVODESK_API bool WriteRecentWorkspace(OptionsDocument& userOptions, const QString& workspaceFile);

// What the choice asks of the program.
struct StartupActions {
    std::function<bool(const QString& path)> fileExists;
    std::function<bool(const QString& path)> folderExists;
    // The deleted-workspace question: "Yes", "No" or "Cancel".
    std::function<QString(const QString& workspaceFile)> askRecreate;
    // The open-or-new prompt: the workspace file chosen (empty for none);
    // `promptOnStart` comes back as the user left the prompt's check box.
    std::function<QString(bool& promptOnStart)> promptOpenWorkspace;
    std::function<void(bool promptOnStart)> recordStartChoice;
    std::function<bool(const QString& path)> openWorkspace;
    std::function<bool(const QString& path)> newWorkspace;
};

enum class StartupEnd { WorkspaceOpen, NoWorkspace, Quit };

// Runs the choice: `arguments` are the command line's arguments after the
// program's name (exactly one names the workspace file; more count as none).
ZIVODESK_API StartupEnd ChooseWorkspace(const QStringList& arguments, const StartChoice& choice, const StartupActions& actions);

// The workspace folder of a workspace file: the path less ".zvp"; empty
// when the path does not end in ".zvp".
ZIVODESK_API QString WorkspaceFolderOf(const QString& workspaceFile);
