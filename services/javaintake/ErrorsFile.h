#pragma once
// The ".errors" file of a Java source: the problems its build run found, one
// line each in the shape the editor's error list reads
//   "JAVAFILE" "com.acme.Foo.java" 12 5 Warning Compilation Error - MESSAGE
// or the one line that says the build run cannot start at all.
#include "services/javaintake/Export.h"

#include <pugixml.hpp>

#include <string>

namespace java_errors {
inline constexpr const char* kEntityType = "JAVAFILE";
}

// Line breaks of a message (CR LF, CR, LF) each become one blank.
JAVAINTAKE_API std::string OneLine(std::string message);

JAVAINTAKE_API std::string ProblemLine(const std::string& objectName, const std::string& row,
                                       const std::string& column, const std::string& message);
JAVAINTAKE_API std::string SettingsLine(const std::string& objectName, const std::string& text);

// Replaces the file at `path` by one line per "problem" child of `unit`;
// no problem leaves no file. True when a line was written. Throws
// std::runtime_error when the file cannot be written.
JAVAINTAKE_API bool WriteErrorsFile(pugi::xml_node unit, const std::string& objectName, const std::string& path);

// Replaces the file at `path` by the one settings line.
JAVAINTAKE_API void WriteSettingsErrorsFile(const std::string& objectName, const std::string& text,
                                            const std::string& path);
