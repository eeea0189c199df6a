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
struct ObjectRef;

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

    // Registers, turning any error into rUnexpectedRegistrationError (its
    // description in LastError()). With `withEncoding` the copy is converted
    // by the type's encoding settings.
    RegistrationResult RegisterEx(FrontEnd& frontEnd, const std::string& type, const std::string& name,
                                  const std::string& sourceFile, bool withEncoding = false);
    // Registers; errors it does not handle itself (RepositoryError,
    // std::runtime_error) reach the caller. `name` is the copy's path below
    // the type's source folder: a file name, or folders and a file name
    // joined by '/' (a type that keeps dropped folders); a name with "..",
    // an absolute one, or one whose way passes a link is refused. An object
    // that existed without a source and receives one is invalidated with
    // the objects that use it.
    RegistrationResult Register(FrontEnd& frontEnd, const std::string& type, const std::string& name,
                                const std::string& sourceFile);
    // Makes an object and the objects that use it unverified (their
    // verify's records and status go) and removes the files derived from
    // them (error files among them) inside the workspace folder. False, with an activity-log entry "Invalidate",
    // when the repository refuses.
    bool Invalidate(FrontEnd& frontEnd, const std::string& objectId);
    // The same for several objects. The types' language components may
    // keep an object out (OnObjectInvalidate false); `objectIds` holds, on
    // return, the objects asked for that were invalidated.
    bool GroupStrongInvalidate(FrontEnd& frontEnd, std::vector<std::string>& objectIds);
    // The same for one object, without the language components' say and
    // without a log entry: false when the object is unknown or the
    // repository refuses.
    bool StrongInvalidate(FrontEnd& frontEnd, const std::string& objectId);

    // Deletes objects with their sources and derived files (inside the
    // workspace folder only). The languages' components may keep an object
    // (OnObjectDelete false), and the last project of the workspace always
    // stays. `objectIds` holds, on return, the ids that were deleted.
    bool GroupUnregister(FrontEnd& frontEnd, std::vector<std::string>& objectIds);
    bool Unregister(FrontEnd& frontEnd, const std::string& objectId);

    // Copies the source of an object, or of every member of a project
    // (a FOLDER id), again from its "OriginalSource" and invalidates what
    // changed. `copied` counts the copies written. Each failure is logged
    // ("Refresh sources") and or-ed into the result; an unexpected one ends
    // a project's refresh. An object that never had a source is looked for
    // in the workspace's default folder of original sources ("DefSourceDir")
    // by its name and its type's registration extensions, and registered
    // from what is found. A non-empty `sourceFileName` is the original to
    // copy from (a file added again for an object that has a source): the
    // copy is converted as at registration, and "OriginalSource" names it
    // from then on.
    unsigned RefreshSource(FrontEnd& frontEnd, const std::string& objectId, int& copied,
                           const std::string& sourceFileName = {});
    // The file for `name` in `folder` or below it (its own files first, then
    // its subfolders in name order): the name with each extension (as it
    // stands when it has one), and for "MEMBER_OF_LIBRARY" also
    // LIBRARY/MEMBER and MEMBER with the extension; empty when none.
    static std::string SearchSourceFile(const std::string& name, const std::string& folder,
                                        const std::vector<std::string>& extensions);

    // The one form of an object name: the copy's path below its type's
    // folder, a file name or folder names and a file name joined by '/'
    // ('\\' is taken for '/'), each part a plain name; empty when refused.
    static std::string ObjectFileName(std::string name);

    // The id the last successful registration produced; empty otherwise.
    const std::string& RegisteredObjectId() const { return registeredObjectId_; }
    // Why the last RegisterEx failed unexpectedly; empty otherwise.
    const std::string& LastError() const { return lastError_; }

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
    unsigned RefreshObjectSource(FrontEnd& frontEnd, const ObjectRef& object, std::string original);
    std::string DefaultSourceDirectory(FrontEnd& frontEnd);
    // The object and the objects that use it unverified, the files derived
    // from them removed (inside the workspace). Errors reach the caller.
    void InvalidateObjectFiles(FrontEnd& frontEnd, const std::string& objectId);

    std::string registeredObjectId_, lastError_;
    // The table of the last EBCDIC conversion, loaded again only for another file.
    mutable std::unique_ptr<CCSID> codePageTable_;
    bool useEncoding_ = false;
    bool defaultFolderAsked_ = false;  // the folder question of this refresh was asked
};
