/*
 * Turns a scenario file into a list of numbered commands, ready to run. Each line is trimmed,
 * split into words, given its folder names and checked against the known verbs, so a misspelt
 * command is reported before any line of the file is run by the caller. The first unknown verb
 * ends the reading.
 */
#include "Script.h"
#include "PaneDrive.h"
#include "RealWindowDrive.h"
#include "ViewsDrive.h"

#include "frontend/desk/startup/StartupSequence.h"

#include "workspace/WorkspaceFiles.h"

namespace {
// A scenario is a page or two of commands.
constexpr std::size_t kMaxScriptBytes = std::size_t(4) << 20;
// Verbs of the views, real window and pane drivers are not all listed here; their own predicates
// are asked as well.
const QStringList kCommands = {"start", "close",  "dialog", "action", "select",     "expand", "double-click",
                               "drop",  "wait",   "dump",   "project",   "screenshot", "query", "type", "key", "row", "cat",
                               "write", "window", "menu", "header", "rows", "delete", "viewer", "zip", "ebcdic",
                               "diagram", "boxes", "tool", "batch", "bms", "compare", "decisions", "popup",
                               "symlink", "during-progress", "kill", "integrity", "throw", "object"};
}

bool ReadScript(const QString& path, const QString& work, const QString& samples, std::vector<ScriptLine>& lines,
                QString& error) {
    // Read as the workbench reads its files: a FIFO or a folder is refused
    // with its reason at once (a FIFO blocked the driver for ever).
    const QByteArray script = ReadWorkspaceFile(QString(), path, kMaxScriptBytes, &error);
    if (!error.isEmpty()) return false;
    int number = 0;
    for (const QByteArray& line : script.split('\n')) {
        // Blank and comment lines count too, so the number in a message is the line's number in
        // the file.
        ++number;
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty() || text.startsWith(u'#')) continue;
        QStringList words = SplitCommandLine(text);
        // Replaced after the split, so a work folder like "/tmp/a b" stays one word without
        // quotes. The stored text keeps $WORK as written.
        for (QString& word : words) word.replace("$WORK", work).replace("$SAMPLES", samples);
        if (!kCommands.contains(words.front()) && !IsViewsVerb(words.front()) && !IsRealWindowVerb(words.front()) && !IsPaneVerb(words.front(), {})) {
            error = QString("%1:%2: unknown command %3").arg(path).arg(number).arg(words.front());
            return false;
        }
        lines.push_back({number, text, words});
    }
    return true;
}
