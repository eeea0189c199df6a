#pragma once
// The build file "VerifyJava.xml" of a Java build run: the sources of the
// batch, the folders of further sources and the libraries of the class path,
// and where the run writes its results. Written with an XML writer, so a
// name or folder with an apostrophe or "&" stays one value.
#include "services/javaintake/Export.h"

#include <string>
#include <vector>

inline constexpr const char* kBuildFileName = "VerifyJava.xml";
// The ant task and the class that implements it (zvjavaparse.jar).
inline constexpr const char* kParseTaskName = "kelmora.parseJava";
inline constexpr const char* kParseTaskClass = "zivo.javaparse.ParseJavaTask";

struct BuildFileInput {
    std::string jreFolder;
    std::string workspaceFolder;         // absolute, no trailing "/"
    std::vector<std::string> fileNames;  // qualified file names of the batch (com.acme.Foo.java)
    std::vector<std::string> classPath;  // the options' entries as they stand
};

// The class-path entries the run can use: existing folders (not ending in
// ".jar") and existing ".jar" files; "..." and missing paths are left out.
struct ClassPathEntries {
    std::vector<std::string> folders, libraries;
};
JAVAINTAKE_API ClassPathEntries SortClassPath(const std::vector<std::string>& entries);

JAVAINTAKE_API std::string BuildFileText(const BuildFileInput& input);

// Replaces the file; false with `error` when it cannot be written.
JAVAINTAKE_API bool WriteBuildFile(const std::string& path, const BuildFileInput& input, std::string& error);
