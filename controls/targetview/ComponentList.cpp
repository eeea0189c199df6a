/*
 * Reads a component list from the workspace and resolves the files it names. ReadComponentList
 * first places the list itself inside the workspace, then turns each non-blank line into an entry
 * and checks the entry's path the same way. One entry that leads outside fails the whole read, so
 * a caller never gets a partial list. LooksLikeText stands apart and judges a sample of bytes.
 */
#include "controls/targetview/ComponentList.h"

#include "repository/Model.h"
#include "services/registration/DerivedFiles.h"
#include "workspace/FrontEnd.h"
#include "workspace/WorkspaceFiles.h"

#include <QFileInfo>

namespace targetview {

namespace {

// A list is a few lines per generated file; anything larger is not one.
constexpr qint64 kMaxListSize = 4 * 1024 * 1024;

// "// Source : C, a.c" gives "SOURCE". A line that does not start with "//" or has no colon gives
// an empty kind.
QString KindOf(const QString& line) {
    if (!line.startsWith(QLatin1String("//"))) return {};
    const qsizetype colon = line.indexOf(u':');
    return colon < 0 ? QString() : line.mid(2, colon - 2).trimmed().toUpper();
}

// "/x", "//server/x" and a drive's "X:..." name no place beside the list.
bool IsAbsolute(const QString& name) {
    return name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':' && name[0].isLetter());
}

}  // namespace

// "Components" wins whenever the type has that attribute; otherwise the type's source attribute is
// used.
std::string ListAttribute(const ModelEntityType& type) {
    return type.attributes.count("Components") ? "Components" : type.sourceAttribute;
}

std::optional<ComponentList> ReadComponentList(const std::string& workspaceFolder, const std::string& relativeList,
                                               QString& error) {
    const std::optional<std::string> listPath = PathInsideFolder(workspaceFolder, relativeList);
    if (!listPath) {
        error = QStringLiteral("The component list \"%1\" lies outside the workspace").arg(QString::fromStdString(relativeList));
        return std::nullopt;
    }
    ComponentList list;
    list.path = QString::fromStdString(*listPath);
    const QFileInfo info(list.path);
    if (!info.isFile()) {
        error = QStringLiteral("Cannot find file %1").arg(list.path);
        return std::nullopt;
    }
    // Checked from the file's size before reading, so an oversized file is not loaded just to be
    // refused.
    if (info.size() > kMaxListSize) {
        error = QStringLiteral("The component list %1 is larger than %2 bytes").arg(list.path).arg(kMaxListSize);
        return std::nullopt;
    }
    const QByteArray bytes =
        ReadWorkspaceFile(QString::fromStdString(workspaceFolder), list.path, std::size_t(kMaxListSize), &error);
    // Failure is told by the error text, not by the bytes, since an empty file gives no bytes
    // either. This function does not clear `error` itself, so pass it in empty.
    if (!error.isEmpty()) return std::nullopt;
    list.folder = info.absolutePath();
    // The entries' names are checked against the workspace from the list's
    // own place in it.
    const QString listFolder = QFileInfo(QString::fromStdString(relativeList).replace(u'\\', u'/')).path();
    int lineNumber = 0;
    for (const QByteArray& raw : bytes.split('\n')) {
        // Counted before blank lines are skipped, so the number in an error message matches the
        // line in the file.
        ++lineNumber;
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        ComponentEntry entry;
        entry.kind = KindOf(line);
        entry.text = QString::fromStdString(derived_files::ReferencePath(line.toStdString()));
        // A text that differs from the line means ReferencePath took something out of it. The
        // language is what stands between the first colon and the next comma: "C" in "//SOURCE: C,
        // a.c".
        if (entry.kind == QLatin1String("SOURCE") && entry.text != line)
            entry.language = line.section(u':', 1).section(u',', 0, 0).trimmed();
        // A "//" line without a name (no ":" or no ",") is shown as it is and names nothing.
        if (!entry.IsNote() && !entry.text.startsWith(QLatin1String("//"))) {
            // Backslashes become slashes first, so IsAbsolute also catches "\x". For the list
            // gen/app.lst the entry src\a.c is checked as gen/src/a.c; a list in the workspace's
            // top folder has "." as its folder and needs no prefix.
            entry.relative = QString(entry.text).replace(u'\\', u'/');
            const QString inWorkspace = listFolder == QLatin1String(".") ? entry.relative : listFolder + u'/' + entry.relative;
            // An absolute name is turned into "no path" and so meets the same error as one that
            // climbs out of the workspace.
            const std::optional<std::string> path =
                IsAbsolute(entry.relative) ? std::nullopt : PathInsideFolder(workspaceFolder, inWorkspace.toStdString());
            if (!path) {
                error = QStringLiteral("%1, line %2: the entry \"%3\" leads outside the workspace")
                            .arg(list.path)
                            .arg(lineNumber)
                            .arg(entry.text);
                return std::nullopt;
            }
            entry.path = QString::fromStdString(*path);
        }
        list.entries.push_back(std::move(entry));
    }
    return list;
}

bool LooksLikeText(const QByteArray& sample) {
    // Control codes text files carry: 1-3 (old record marks), backspace,
    // tab, line and form feeds, carriage return, shift-out/shift-in,
    // 25 and 26 (end-of-medium, end-of-file).
    constexpr unsigned kTextControls = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 8) | (1u << 9) | (1u << 10) |
                                       (1u << 11) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15) | (1u << 25) |
                                       (1u << 26);
    // One control code outside the mask settles it: tab (9) passes, escape (27) does not. Zero
    // bytes and bytes from 32 up pass, so UTF-8 text is accepted, and so is an empty sample. The
    // upper bound of 31 also keeps the shift within the mask's width.
    for (const char c : sample) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 1 && code <= 31 && !(kTextControls & (1u << code))) return false;
    }
    return true;
}

}  // namespace targetview
