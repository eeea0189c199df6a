/*
 * Settles which workspace a start opens, while dialogs, file tests and the opening itself stay
 * with the callbacks in `StartupActions`. `ReadStartChoice` supplies the remembered setting and
 * file, and `ChooseWorkspace` weighs them against the command line, looping until a workspace is
 * open or the user gives up. The prompt's check box leaves through `recordStartChoice`; the two
 * write functions store a choice or a path in the user options and save the document at once.
 */
#include "frontend/desk/startup/StartupSequence.h"

#include "workspace/Options.h"

namespace {

// Start choice element of the user options and the file it remembers.
constexpr const char* kStartChoice = "//*[@ID='ZvEnvironment']/LIST[@NAME='OnStart']";
constexpr const char* kRecentWorkspace = "*/FILE[@NAME='RecentWorkspace']";
constexpr const char* kOpenRecent = "OpenRecentWorkspace";
constexpr const char* kPromptOnStart = "PromptOnStart";

bool SameNoCase(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}  // namespace

// A token begins before its quote is looked at, which is how "" yields an empty argument. Quotes
// may sit inside a token: `a "b c"d` gives `a` and `b cd`. An unclosed quote takes the rest of the
// line, blanks included.
QStringList SplitCommandLine(const QString& line) {
    QStringList arguments;
    bool inToken = false, inQuotes = false;
    for (const QChar c : line) {
        if ((c == u' ' || c == u'\t') && !inQuotes) {
            inToken = false;
            continue;
        }
        if (!inToken) {
            arguments << QString();
            inToken = true;
        }
        if (c == u'"')
            inQuotes = !inQuotes;
        else
            arguments.back() += c;
    }
    return arguments;
}

StartChoice ReadStartChoice(const OptionsDocument& userOptions) {
    StartChoice choice;
    const pugi::xml_node element = userOptions.Select(kStartChoice);
    // Both fields stay empty here, which sends `ChooseWorkspace` to the prompt.
    if (!element) return choice;
    choice.onStart = QString::fromStdString(element.attribute("VALUE").value());
    const pugi::xml_node recent = userOptions.Select(kRecentWorkspace, {}, element);
    choice.workspace = QString::fromStdString(recent.attribute("VALUE").value());
    return choice;
}

bool WriteStartChoice(OptionsDocument& userOptions, bool promptOnStart) {
    pugi::xml_node element = userOptions.Select(kStartChoice);
    if (!element) return false;
    const char* value = promptOnStart ? kPromptOnStart : kOpenRecent;
    (element.attribute("VALUE") ? element.attribute("VALUE") : element.append_attribute("VALUE")).set_value(value);
    std::string error;
    return userOptions.Save(error);
}

bool WriteRecentWorkspace(OptionsDocument& userOptions, const QString& workspaceFile) {
    pugi::xml_node recent = userOptions.Select(kRecentWorkspace, {}, userOptions.Select(kStartChoice));
    if (!recent) return false;
    const std::string path = workspaceFile.toStdString();
    (recent.attribute("VALUE") ? recent.attribute("VALUE") : recent.append_attribute("VALUE")).set_value(path.c_str());
    std::string error;
    return userOptions.Save(error);
}

QString WorkspaceFolderOf(const QString& workspaceFile) {
    // A bare ".zvp" has no folder name in front of it and counts as no workspace file.
    if (workspaceFile.size() <= 4 || !workspaceFile.endsWith(".zvp", Qt::CaseInsensitive)) return {};
    return workspaceFile.left(workspaceFile.size() - 4);
}

StartupEnd ChooseWorkspace(const QStringList& arguments, const StartChoice& choice, const StartupActions& actions) {
    QString target, onStart;
    // With one argument `onStart` stays empty, so neither the question about a deleted workspace
    // nor a forced prompt applies to a file named on the command line.
    if (arguments.size() == 1) {
        target = arguments.front().trimmed();
    } else {
        onStart = choice.onStart;
        target = choice.workspace;
    }
    do {
        if (SameNoCase(onStart, kOpenRecent) && !target.isEmpty() && !actions.fileExists(target)) {
            const QString answer = actions.askRecreate(target);
            // A question closed without an answer counts as Cancel. "Yes" keeps the target, so the
            // folder test below decides between opening and creating.
            if (answer == "Cancel" || answer.isEmpty()) return StartupEnd::Quit;
            if (answer == "No") target.clear();
        }
        // "PromptOnStart" prompts even when a file is remembered, and the prompt's answer replaces
        // it.
        if (target.isEmpty() || SameNoCase(onStart, kPromptOnStart)) {
            bool promptOnStart = true;
            target = actions.promptOpenWorkspace(promptOnStart);
            actions.recordStartChoice(promptOnStart);
            // Whatever the prompt answers now, the next round opens or asks.
            onStart.clear();
        }
        if (target.isEmpty()) return StartupEnd::NoWorkspace;
        const QString folder = WorkspaceFolderOf(target);
        // A path that is no workspace file goes to the open, which refuses
        // it with a message.
        const bool open = folder.isEmpty() || actions.folderExists(folder);
        // For "x/Demo.zvp" the folder tested is "x/Demo"; when it is absent the workspace is
        // created instead of opened.
        const bool done = open ? actions.openWorkspace(target) : actions.newWorkspace(target);
        // An empty target repeats the loop and leads to the prompt; an empty answer there ends it.
        if (!done) target.clear();
    } while (target.isEmpty());
    return StartupEnd::WorkspaceOpen;
}
