#pragma once
// The Java intake's string table (data/strings/javaintake.txt) and the
// workspace places both sides of the intake share.
#include "services/javaintake/Export.h"

#include <string>
#include <vector>

class FrontEnd;

namespace java_text {
enum : int {
    kNoPackageClause = 100,
    kReloadQuestion = 200,
    kImportFailed = 300,
    kProcessNotStarted = 350,
    kTitle = 400,
    kNoResults = 450,
    kNoRuntime = 500,
    kYes = 700,
    kNo = 800,
    kCancel = 1000,
    kYesToAll = 1100,
    kNoToAll = 1200,
};
}  // namespace java_text

// A text of the table with %1... filled; the table's own load error when it
// cannot be read (so a broken installation still says something).
JAVAINTAKE_API std::string JavaText(const FrontEnd& frontEnd, int id, const std::vector<std::string>& values = {});

// Where Java sources live, relative to the workspace folder: one folder per
// package segment below it.
inline constexpr const char* kJavaSourceFolder = "Sources/JavaFile";
// The run's result folder, relative to the workspace folder.
inline constexpr const char* kJavaResultFolder = "Temp";
// The sources' cross-reference tables (NAME.cw.ctb), relative to the
// workspace folder; the run writes them, the model import reads them.
inline constexpr const char* kCrossReferenceFolder = "Extracts/Program/JAVAFILE";
inline constexpr const char* kCrossReferenceSuffix = ".cw.ctb";
