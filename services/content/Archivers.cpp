/*
 * Decides by extension what an archive is and unpacks archives into temporary folders. Extract
 * looks up the archiver's entry in the user options, makes a folder, runs either a registered
 * component or an external command on it, and then charges the result to the budget shared by one
 * registration. The folder is handed to the caller only when all of that succeeded; otherwise its
 * owner removes it on return.
 */
#include "services/content/Archivers.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "workspace/OptionQueries.h"
#include "workspace/Options.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>
#include <filesystem>

namespace {

// A name part for the folder: the archive's base name, plain characters only.
QString FolderStem(const QString& archivePath) {
    // "my file.v2.zip" gives "my_file_v2": only the last suffix goes, and at most 40 characters
    // are kept.
    QString stem;
    for (const QChar c : QFileInfo(archivePath).completeBaseName().left(40))
        stem += c.isLetterOrNumber() && c.unicode() < 128 ? c : QChar(u'_');
    return stem;
}

// A fresh folder only this user can enter; empty when none could be made.
QString MakeExtractionFolder(const QString& archivePath) {
    // mkdtemp replaces the six X in place and makes the folder with mode 0700, so the pattern has
    // to be a writable buffer and holds the final path afterwards.
    QByteArray pattern = QDir(QDir::tempPath()).filePath("zivo-" + FolderStem(archivePath) + "-XXXXXX").toLocal8Bit();
    if (!mkdtemp(pattern.data())) return {};
    return QString::fromLocal8Bit(pattern);
}

// Links that an outside extractor wrote are removed: nothing is collected
// through them.
QStringList RemoveLinks(const QString& folder) {
    QStringList removed;
    // Without FollowSymlinks the iterator lists links to folders but does not descend into them.
    // The System filter is needed to list links whose target does not exist.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink()) continue;
        std::error_code ignored;
        // This removes the link itself, not what it points to.
        std::filesystem::remove(path.toStdString(), ignored);
        removed << QDir(folder).relativeFilePath(path) + ": a link";
    }
    return removed;
}

QString Attribute(const pugi::xml_node& node, const char* name) {
    return QString::fromStdString(node.attribute(name).value()).trimmed();
}

}  // namespace

ExtractionFolder::~ExtractionFolder() {
    std::error_code ignored;
    if (!path_.isEmpty()) std::filesystem::remove_all(path_.toStdString(), ignored);
}

// Names are kept as the options spell them. IsArchive upper-cases only the path's suffix, so an
// entry has to be in upper case and start with a dot to match.
Archivers::Archivers(OptionsDocument& userOptions) : options_(userOptions) {
    for (const pugi::xml_node entry : options_.SelectAll(option_queries::kArchivers))
        if (Attribute(entry, "VISIBLE").compare("true", Qt::CaseInsensitive) == 0)
            extensions_ << Attribute(entry, "NAME");
}

// Only the last suffix counts: "a.tar.gz" is looked up as ".GZ", and a name without a suffix is no
// archive.
bool Archivers::IsArchive(const QString& path) const {
    const QString suffix = QFileInfo(path).suffix();
    return !suffix.isEmpty() && extensions_.contains("." + suffix.toUpper());
}

QString ExtractionBudget::Spent() const {
    if (BytesLeft() == 0) return QString("the archives of this registration hold more than %1 bytes").arg(kBytes);
    if (MembersLeft() == 0) return QString("the archives of this registration hold more than %1 files").arg(kMembers);
    return {};
}

// Measures what is on disk, so it works for components and commands alike. Filling the budget
// exactly is allowed, but then nothing is left for the next archive.
bool ExtractionBudget::Charge(const QString& folder, QString& error) {
    unsigned long long bytes = 0, members = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += static_cast<unsigned long long>(it.fileInfo().size());
        ++members;
    }
    // An overrun sets the counter to its limit, which is what makes Spent() give a reason, now and
    // for later archives. With 500 MiB used and a folder of 20 MiB, 12 MiB are left, so `bytes_`
    // becomes the full 512 MiB.
    if (bytes > BytesLeft()) bytes_ = kBytes;
    else if (members > MembersLeft()) members_ = kMembers;
    else {
        bytes_ += bytes;
        members_ += members;
        return true;
    }
    error = Spent();
    return false;
}

ArchiveExtraction Archivers::Extract(const QString& archivePath, const QString& member,
                                     ExtractionBudget* budget) const {
    ArchiveExtraction result;
    if (budget && !budget->Spent().isEmpty()) {
        result.error = budget->Spent();
        return result;
    }
    const QString extension = "." + QFileInfo(archivePath).suffix().toUpper();
    const pugi::xml_node entry = options_.Select(option_queries::kArchiverEntry, {{"name", extension.toStdString()}});
    if (!entry) {
        result.error = QString("no archiver is set for %1").arg(extension);
        return result;
    }
    const QString folder = MakeExtractionFolder(archivePath);
    if (folder.isEmpty()) {
        result.error = QString("cannot make a folder in %1").arg(QDir::tempPath());
        return result;
    }
    // Owned from here on, so a failure further down removes the folder together with whatever was
    // partly written.
    auto owned = std::make_shared<ExtractionFolder>(folder);
    bool unpacked = false;
    const QString progId = Attribute(options_.Select(option_queries::kExtractProgID, {}, entry), "CAPTION");
    if (!progId.isEmpty()) {
        auto component = ComponentRegistry::Instance().Create(progId);
        Archive* extractor = component ? ProtocolOf<Archive>(component.get()) : nullptr;
        if (extractor && budget) extractor->LimitTo(budget->BytesLeft(), budget->MembersLeft());
        if (!extractor) result.error = QString("no archive extractor is called %1").arg(progId);
        else unpacked = extractor->Extract(archivePath, folder, member, result.refused, result.error);
    } else {
        // The archiver has separate command lines for the whole archive and for one member; the
        // empty member chooses the first.
        const char* which = member.isEmpty() ? option_queries::kUnpackAll : option_queries::kExtractFile;
        const QStringList argv =
            BuildCommandLine(Attribute(options_.Select(which, {}, entry), "VALUE"), archivePath, folder, member);
        result.commandLine = argv.join(u' ');
        QProcess process;
        if (!argv.isEmpty()) process.start(argv.front(), argv.mid(1));
        if (argv.isEmpty() || !process.waitForStarted()) {
            result.notStarted = true;
            result.error = argv.isEmpty() ? QString("the command line is empty") : process.errorString();
        } else {
            // -1 waits without a time limit, so this call blocks until the command ends.
            unpacked = process.waitForFinished(-1);
            if (!unpacked) result.error = process.errorString();
            result.refused << RemoveLinks(folder);
        }
    }
    // What an extractor wrote is charged whatever its own limits were; a
    // folder over the budget goes at once.
    if (unpacked && budget) unpacked = budget->Charge(folder, result.error);
    if (unpacked) result.folder = std::move(owned);
    return result;
}

// With archive "/in/a b.zip", folder "/tmp/x" and no member, the template `unzip %f -d "%p" %n`
// gives four words: unzip, /in/a b.zip, -d and /tmp/x. The blank in the archive's name splits
// nothing because blanks are looked for only in the template.
QStringList BuildCommandLine(const QString& commandTemplate, const QString& archive, const QString& folder,
                             const QString& member) {
    QStringList words;
    QString word;
    // `literal`: the word has text of its own (or quotes), so it stays even
    // when its placeholders are empty; a lone empty placeholder goes.
    bool quoted = false, inWord = false, literal = false;
    // Called at each unquoted blank and once after the loop for the last word. Runs of blanks add
    // nothing, because `inWord` is false between words.
    const auto end = [&] {
        if (inWord && (literal || !word.isEmpty())) words << word;
        word.clear();
        inWord = literal = false;
    };
    for (qsizetype i = 0; i < commandTemplate.size(); ++i) {
        const QChar c = commandTemplate[i];
        if (c == u'"') {
            quoted = !quoted;
            // Quotes mark the word as literal, so "" or a quoted placeholder with an empty value
            // still gives an empty argument.
            inWord = literal = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            end();
        } else if (c == u'%' && i + 1 < commandTemplate.size()) {
            // One pass over the template: a value is never searched again.
            const QChar key = commandTemplate[i + 1].toLower();
            // A percent sign with no known letter after it is kept, and only that one character is
            // consumed: "%%f" gives "%" followed by the archive.
            const QString* value = key == u'f' ? &archive : key == u'p' ? &folder : key == u'n' ? &member : nullptr;
            inWord = true;
            if (value) {
                word += value->trimmed();
                ++i;
            } else {
                word += c;
                literal = true;
            }
        } else {
            word += c;
            inWord = literal = true;
        }
    }
    end();
    return words;
}
