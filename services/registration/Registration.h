#pragma once
// The registration service: copies a source file into the source folder of
// its entity type below the workspace folder, finds or makes the repository
// object of that type and name, records where the copy and the original
// live ("Source" relative to the workspace folder, "OriginalSource"), and
// lets the type's language component accept or refuse the object.
#include "services/registration/Export.h"

#include <memory>
#include <string>
#include <vector>

class CCSID;
class FrontEnd;
struct EncodingSettings;

// Result flags; a registration returns exactly one of them.
enum RegistrationResult : unsigned {
    rNoRefreshNeeded = 0,
    rOK = 1,
    rSourceFileIsMissed = 2,
    rErrorOnCreateSourceDirectory = 4,
    rFileAllreadyExists = 8,
    rObjectAllreadyExists = 16,
    rErrorOnCreateObject = 32,
    rErrorOnSetSourceAttr = 64,
    rErrorOnSetOriginalSourceAttr = 128,
    rUnexpectedRegistrationError = 256,
    rOriginalSourceUnknown = 512,
};

class ZVREGISTRATION_API RegistrationService {
public:
    static constexpr const char* kProgId = "ZvRegistration.ZvStandard";
    // The longest source path and relative source path stored.
    static constexpr std::size_t kMaxPath = 254;

    RegistrationService();
    ~RegistrationService();
    RegistrationService(const RegistrationService&) = delete;
    RegistrationService& operator=(const RegistrationService&) = delete;

    // Registers, turning any error into rUnexpectedRegistrationError. With
    // `withEncoding` the copy is converted by the type's encoding settings.
    RegistrationResult RegisterEx(FrontEnd& frontEnd, const std::string& type, const std::string& name,
                                  const std::string& sourceFile, bool withEncoding = false);
    // Registers; errors it does not handle itself (RepositoryError,
    // std::runtime_error) reach the caller.
    RegistrationResult Register(FrontEnd& frontEnd, const std::string& type, const std::string& name,
                                const std::string& sourceFile);
    // Makes an object and the objects that use it unverified (their
    // verify's records and status go) and removes the files derived from
    // them (error files among them) inside the workspace folder. False, with an activity-log entry "Invalidate",
    // when the repository refuses.
    bool Invalidate(FrontEnd& frontEnd, const std::string& objectId);

    // The id the last successful registration produced; empty otherwise.
    const std::string& RegisteredObjectId() const { return registeredObjectId_; }

    // The bytes of a source converted as its type stores them (equal to the
    // file's bytes when no setting asks for a change). Throws
    // RegistrationError for bad encoding options or a file it cannot read.
    std::vector<char> ReadSource(FrontEnd& frontEnd, const std::string& type, const std::string& path) const;
    // Makes `to` (created or replaced) a converted copy of `from`, or a plain
    // copy when no setting asks for a change; throws RegistrationError with
    // text 509 when the copy fails, or for bad encoding options.
    void CopySource(FrontEnd& frontEnd, const std::string& type, const std::string& from, const std::string& to) const;
    // The lines of a source's bytes, without their line ends (LF, CR LF, CR).
    static std::vector<std::string> ProcessLines(const std::vector<char>& bytes);
    // The bytes with the line processing of the settings: sequence numbers
    // blanked, tabs expanded, shift bytes repaired around double-byte
    // characters (when `repairShiftBytes`).
    static std::vector<char> ProcessLines(const std::vector<char>& bytes, const EncodingSettings& settings,
                                          bool expandTabs, bool repairShiftBytes);

private:
    std::vector<char> Convert(FrontEnd& frontEnd, const EncodingSettings& settings, const std::string& path) const;
    std::vector<char> ConvertEbcdicSource(const EncodingSettings& settings, const std::vector<char>& bytes,
                                          const std::string& tableFile) const;
    static std::vector<char> ConvertPlainSource(const EncodingSettings& settings, std::vector<char> bytes);

    std::string registeredObjectId_;
    // The table of the last EBCDIC conversion, loaded again only for another file.
    mutable std::unique_ptr<CCSID> codePageTable_;
    bool useEncoding_ = false;
};
