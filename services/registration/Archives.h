#pragma once
// The archive extractors: ZIP (encrypted members too, the password asked
// in a masked box) and RAR, through libarchive. Members are written only
// inside the output folder: a name that is absolute or climbs out with "..",
// a link, a device and a member over the size limits are left out and
// reported; what is written is a plain file under its stored path. An
// archive with more members than the limit is refused before any is written.
#include "components/Protocols.h"
#include "services/registration/Export.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

struct ExtractionLimits {
    std::uint64_t memberBytes = std::uint64_t(64) << 20;   // one member
    std::uint64_t totalBytes = std::uint64_t(512) << 20;   // all members of one archive
    std::size_t members = 100000;
};

enum class ArchiveFormat { Zip, Rar };

struct ExtractionRequest {
    QString archiveFile, outputPath;
    QString extractWhat;  // empty: the whole archive
    ArchiveFormat format = ArchiveFormat::Zip;
    // Asks for a password; false when the user refuses. ZIP asks as often
    // as a member needs one until the user refuses once; RAR asks once.
    std::function<bool(QString& password)> askPassword;
    ExtractionLimits limits;
};

struct ExtractionOutcome {
    bool ok = false;
    QString error;         // why the archive could not be read
    QStringList refused;   // "member: reason", in archive order
    QStringList files;     // the files written, relative to the output folder
};

ZVREGISTRATION_API ExtractionOutcome ExtractArchive(const ExtractionRequest& request);

// The stored name as a path inside the folder ("a/b.pli"), or empty when it
// is absolute, climbs out with "..", names a drive or holds a NUL.
ZVREGISTRATION_API std::string SafeMemberPath(const std::string& stored);

// The prompt both extractors show.
inline constexpr const char* kPasswordPrompt = "Please Enter The Password!";

// The components "ZvRegistration.ZIP" and "ZvRegistration.RAR".
class ZVREGISTRATION_API ArchiveExtractor : public QObject, public Archive {
    Q_OBJECT
public:
    explicit ArchiveExtractor(ArchiveFormat format) : format_(format) {}
    bool Extract(const QString& archiveFile, const QString& outputPath, const QString& extractWhat,
                 QStringList& refused, QString& error) override;
    void LimitTo(unsigned long long totalBytes, unsigned long long members) override;

private:
    ArchiveFormat format_;
    ExtractionLimits limits_;
};
