/*
 * Decides which file a typed name means and whether the chooser may close on it. CheckName strips
 * quotes, splits the name into folder and file, refuses a missing folder or an unusable name, adds
 * the filter's default extension and then tries the file on disk. The filter functions serve the
 * extension step, all of them reading the patterns through FilterPatterns. Nothing is kept between
 * calls.
 */
#include "dialogs/FileNameCheck.h"

#include "dialogs/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace file_check {
namespace {

const char* const kFolderInvalid = "Folder path is too long or invalid";
const char* const kNameInvalid = "File name is too long or invalid";
const char* const kNamedFileInvalid = "File name %1 is too long or invalid";

// One wildcard pattern against a text, case ignored.
bool WildcardMatch(QStringView pattern, QStringView text) {
    if (pattern.isEmpty()) return text.isEmpty();
    const QChar p = pattern.front();
    if (p == u'*') {
        // The star tries every length from nothing to the whole rest, so "*" also matches an empty
        // text.
        for (qsizetype skip = 0; skip <= text.size(); ++skip)
            if (WildcardMatch(pattern.mid(1), text.mid(skip))) return true;
        return false;
    }
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (p == u'[') {
        const qsizetype close = pattern.indexOf(u']', 1);
        // A "[" without its "]" is an ordinary character.
        if (close < 0) return c.toLower() == p && WildcardMatch(pattern.mid(1), text.mid(1));
        QStringView set = pattern.mid(1, close - 1);
        const bool negate = set.startsWith(u'!');
        if (negate) set = set.mid(1);
        // The set is a plain list, so "-" stands for itself and makes no range. "[!ab]" against
        // "c": not in the set, negated, so it matches.
        const bool inSet = set.contains(c, Qt::CaseInsensitive);
        return inSet != negate && WildcardMatch(pattern.mid(close + 1), text.mid(1));
    }
    const bool one = p == u'?' || (p == u'#' && c.isDigit()) || p.toLower() == c.toLower();
    return one && WildcardMatch(pattern.mid(1), text.mid(1));
}

bool IsFullPath(const QString& name) { return name.startsWith(u'/') || name.startsWith(u'~'); }

// "~/a.txt" with the home folder "/home/u" becomes "/home/u/a.txt".
QString ExpandHome(const QString& name) {
    return name.startsWith(u'~') ? QDir::homePath() + name.mid(1) : name;
}

// Opening for reading proves an open dialog's file; a save dialog's folder
// must take a new file. An existing file is never emptied here: its caller
// writes it after the dialog.
QString CheckOpen(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(kNamedFileInvalid).arg(path);
}

QString CheckWritable(const QString& folder, const QString& path) {
    const QFileInfo existing(path);
    if (existing.exists()) return existing.isFile() && existing.isWritable() ? QString() : "Permission denied";
    // Creating a real file shows whether the folder takes new ones; QTemporaryFile removes it
    // again when `probe` goes out of scope.
    QTemporaryFile probe(folder + "/.zvprobe-XXXXXX");
    if (probe.open()) return {};
    return QFileInfo(folder).isWritable() ? QString::fromLatin1(kNameInvalid) : QString("Permission denied");
}

}  // namespace

QStringList FilterPatterns(const QString& filter, int entry) {
    const QStringList parts = filter.split(u'|');
    // Descriptions and patterns alternate, so in "A|*.a|B|*.b;*.c" entry 2 gives index 3 and the
    // patterns "*.b" and "*.c".
    const qsizetype at = 2 * qsizetype(entry) - 1;
    if (entry < 1 || at >= parts.size()) return {};
    return parts[at].split(u';', Qt::SkipEmptyParts);
}

bool FilterMatchesExtension(const QString& filter, int entry, const QString& extension) {
    for (const QString& pattern : FilterPatterns(filter, entry)) {
        // The first dot counts: "*.dgm.xml" is compared as "dgm.xml". A pattern without a dot is
        // passed over.
        const qsizetype dot = pattern.indexOf(u'.');
        if (dot < 0) continue;
        if (WildcardMatch(QStringView(pattern).mid(dot + 1).trimmed(), extension)) return true;
    }
    return false;
}

QString FilterDefaultExtension(const QString& filter, int entry) {
    const QStringList patterns = FilterPatterns(filter, entry);
    if (patterns.isEmpty()) return {};
    const QString first = patterns.front().trimmed();
    const qsizetype dot = first.indexOf(u'.');
    if (dot < 0) return {};
    const QString extension = first.mid(dot);
    // "*.txt" gives ".txt"; "*.*" gives nothing, as a wildcard cannot be added to a name.
    return extension.contains(u'*') || extension.contains(u'?') ? QString() : extension;
}

Outcome CheckName(int style, bool multi, const QString& filter, int filterIndex, const QString& typed,
                  const QString& folder, const std::function<bool(const QString&)>& confirmReplace) {
    Outcome outcome;
    Selection& s = outcome.selection;
    QString name = typed.trimmed();
    // Quotes go only when the second one ends the text. Two quoted names in a row stay as typed,
    // because the second quote comes earlier.
    if (name.size() >= 2 && name.startsWith(u'"') && name.indexOf(u'"', 1) == name.size() - 1)
        name = name.mid(1, name.size() - 2);
    if (IsFullPath(name)) {
        const QFileInfo full(ExpandHome(name));
        s.folder = full.absolutePath();
        s.name = full.fileName();
    } else {
        // A relative name with folders stays relative to the current folder.
        const QFileInfo relative(QDir(folder).filePath(name));
        s.folder = name.contains(u'/') ? relative.absolutePath() : folder;
        s.name = name.contains(u'/') ? relative.fileName() : name;
    }
    s.folder = s.folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(s.folder).absoluteFilePath());
    if (s.folder.isEmpty() || !QFileInfo(s.folder).isDir()) {
        outcome.message = kFolderInvalid;
        return outcome;
    }
    // A full path ending in "/" arrives here with an empty name, so a folder alone is refused.
    if (s.name.isEmpty() || s.name == "." || s.name == "..") {
        outcome.message = kNameInvalid;
        return outcome;
    }
    // Multiple selection stops here: no extension is added, no file is tried, and `path` stays
    // empty.
    if (multi) {
        outcome.accepted = true;
        return outcome;
    }
    // Any dot may begin the extension, so a pattern of two parts ("*.dgm.xml") is met too.
    const int entry = filterIndex < 1 ? 1 : filterIndex;
    // A name without a dot is tested with an empty extension: "*.*" accepts it as it is, while
    // "*.txt" does not, and "a" becomes "a.txt".
    bool matches = !s.name.contains(u'.') && FilterMatchesExtension(filter, entry, QString());
    // For "x.v2.dgm.xml" and "*.dgm.xml" the first try, "v2.dgm.xml", fails and the second,
    // "dgm.xml", matches. "report.v2" under "*.txt" matches nowhere and becomes "report.v2.txt".
    for (qsizetype dot = s.name.indexOf(u'.'); dot >= 0 && !matches; dot = s.name.indexOf(u'.', dot + 1))
        matches = FilterMatchesExtension(filter, entry, s.name.mid(dot + 1));
    if (!matches) s.name += FilterDefaultExtension(filter, entry);
    s.path = QDir(s.folder).filePath(s.name);
    // The open check wins when both flags are set. With neither flag the name is accepted without
    // a look at the file.
    if (style & kOpenDialog) {
        outcome.message = CheckOpen(s.path);
    } else if (style & kSaveAsDialog) {
        // The path asked about already has its added extension, so the user confirms the file that
        // would really be replaced.
        if (QFileInfo::exists(s.path) && !confirmReplace(s.path)) return outcome;  // No: stays open, no message
        outcome.message = CheckWritable(s.folder, s.path);
    }
    outcome.accepted = outcome.message.isEmpty();
    return outcome;
}

}  // namespace file_check
