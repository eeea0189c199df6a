#pragma once
// A Java source's place in the package structure: the package clause read
// from its text, one folder per package segment under the Java source
// folder, the object named package + "." + file name, and the JAVAPACKAGE
// object that contains it.
#include "services/javaintake/Export.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FrontEnd;

namespace javaintake {

// The whole content of a file; throws std::runtime_error with a message for
// the user when it cannot be read.
JAVAINTAKE_API std::string ReadWholeFile(const std::string& path);

// The package a source's text declares ("com.acme.util"), as the compiler
// reads it: comments and whitespace between the name's tokens do not count,
// unicode escapes are decoded, string literals of annotations are skipped.
// nullopt when the text has no package clause or its name is no valid
// package name (a segment that is not an identifier, ".." ...).
JAVAINTAKE_API std::optional<std::string> ScanPackageClause(std::string_view text);

// The package of sources without a usable package clause.
inline constexpr const char* kUnreferencedPackage = "unreferenced";

enum class JavaRegistrationMode {
    kRegistration,   // a source just registered: warns about a missing clause, may ask to reload
    kInvalidation,   // the source changed: moves it when its package changed
    kPackageLookup,  // its package object is wanted (a verify)
};

// Gives the JAVAFILE `fileId` its package folder, name and package. In
// package-lookup mode the result is the package's id; otherwise the file's
// id on success, nullopt when the registration failed, was declined or was
// folded into an existing object of the same name (the new one is then
// removed). Failures are shown in a box ("Java import failed.") and give
// nullopt; nothing raises.
JAVAINTAKE_API std::optional<std::string> RegisterJavaFile(FrontEnd& frontEnd, const std::string& fileId,
                                                          JavaRegistrationMode mode);

// The package object of `packageName` (made, and made a member of the
// current project, when missing) linked to contain the file; its id.
// Throws on a repository failure.
JAVAINTAKE_API std::string JoinPackage(FrontEnd& frontEnd, const std::string& fileId, const std::string& packageName);

// The JAVAPACKAGE that contains the file, when it is linked to one.
JAVAINTAKE_API std::optional<std::string> LinkedPackage(FrontEnd& frontEnd, const std::string& fileId);

}  // namespace javaintake
