#pragma once
// Archives among the files a user registers: which extensions are archives
// (the user options' Archiver page), and the unpacking of one archive into a
// fresh private folder (mkdtemp in the temporary folder) by the archiver's
// extractor component or its command line. A command line is split into an
// argv and run without a shell; what it writes is searched for links, which
// are removed and reported.
#include "services/content/Export.h"

#include <QString>
#include <QStringList>

#include <memory>

class OptionsDocument;

// An extraction folder; removed with what it holds when the last owner lets go.
class ZVCONTENT_API ExtractionFolder {
public:
    explicit ExtractionFolder(QString path) : path_(std::move(path)) {}
    ~ExtractionFolder();
    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;
    const QString& Path() const { return path_; }

private:
    QString path_;
};

struct ArchiveExtraction {
    std::shared_ptr<ExtractionFolder> folder;  // null when nothing was unpacked
    QStringList refused;                       // "member: reason"
    QString error;                             // why the archive was not unpacked
    bool notStarted = false;                   // the command line did not start
    QString commandLine;                       // as run, for the message
};

// What all the archives that one registration unpacks (archives in archives
// too) may write together: bytes, files and how deep they nest. Each archive
// is given what is left; what it wrote is measured and charged.
class ZVCONTENT_API ExtractionBudget {
public:
    static constexpr unsigned long long kBytes = 512ull << 20;
    static constexpr unsigned long long kMembers = 100000;
    static constexpr int kDepth = 8;

    unsigned long long BytesLeft() const { return kBytes - bytes_; }
    unsigned long long MembersLeft() const { return kMembers - members_; }
    // Why nothing more may be unpacked; empty while something may.
    QString Spent() const;
    // Charges the files under `folder`; false, with the reason, when they
    // exceed what was left (the budget is then spent).
    bool Charge(const QString& folder, QString& error);

private:
    unsigned long long bytes_ = 0, members_ = 0;
};

class ZVCONTENT_API Archivers {
public:
    // The archive extensions (".ZIP", upper case) of the visible archivers,
    // read once from the user options.
    explicit Archivers(OptionsDocument& userOptions);
    const QStringList& Extensions() const { return extensions_; }
    bool IsArchive(const QString& path) const;
    // Unpacks the whole archive (empty member) or one member, within what
    // is left of `budget` when one is given.
    ArchiveExtraction Extract(const QString& archivePath, const QString& member,
                              ExtractionBudget* budget = nullptr) const;

private:
    OptionsDocument& options_;
    QStringList extensions_;
};

// An "OriginalSource" as the user knows it: an archive's member, recorded
// as the archive, a line feed and the member, reads "ARCHIVE > MEMBER"
// (nested archives in turn); a plain file stays as it is.
inline QString ShownOriginalSource(QString original) { return original.replace(u'\n', QLatin1String(" > ")); }

// The argv of an extractor's command line: the template split into words at
// blanks outside double quotes, then "%f" (archive), "%p" (folder) and "%n"
// (member) replaced in each word, any letter case. A value stays one word
// whatever it holds.
ZVCONTENT_API QStringList BuildCommandLine(const QString& commandTemplate, const QString& archive, const QString& folder,
                                           const QString& member);
