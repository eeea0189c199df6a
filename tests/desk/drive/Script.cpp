#include "Script.h"
#include "PaneDrive.h"
#include "RealWindowDrive.h"
#include "ViewsDrive.h"

#include "frontend/desk/startup/StartupSequence.h"

#include <QFile>

namespace {
const QStringList kCommands = {"start", "close",  "dialog", "action", "select",     "expand", "double-click",
                               "drop",  "wait",   "dump",   "project",   "screenshot", "query", "type", "key", "row", "cat",
                               "write", "window", "menu", "header", "rows", "delete", "viewer", "zip", "ebcdic",
                               "diagram", "boxes", "tool", "batch", "bms", "compare", "decisions", "popup",
                               "symlink", "during-progress", "kill", "integrity", "throw", "object"};
}

bool ReadScript(const QString& path, const QString& work, const QString& samples, std::vector<ScriptLine>& lines,
                QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QString("%1: %2").arg(path, file.errorString());
        return false;
    }
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(u'#')) continue;
        QStringList words = SplitCommandLine(text);
        for (QString& word : words) word.replace("$WORK", work).replace("$SAMPLES", samples);
        if (!kCommands.contains(words.front()) && !IsViewsVerb(words.front()) && !IsRealWindowVerb(words.front()) && !IsPaneVerb(words.front(), {})) {
            error = QString("%1:%2: unknown command %3").arg(path).arg(number).arg(words.front());
            return false;
        }
        lines.push_back({number, text, words});
    }
    return true;
}
