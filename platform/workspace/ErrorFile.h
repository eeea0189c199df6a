#pragma once
// The error file of an object: the diagnostics a verify found in its source,
// one per line, in a file beside the source named like it with ".errors"
// appended. A line reads
//   "TYPE" "NAME" LINE COLUMN SEVERITY CATEGORY MESSAGE...
// where TYPE and NAME name the object whose source holds the diagnostic (an
// include member may be another object than the file's), LINE and COLUMN
// count from 1 (column 0: none), SEVERITY is attention, note, error or
// warning and CATEGORY the class the user's severity filter knows. The
// workbench only reads the file; the verify writes and removes it.
#include "workspace/Export.h"

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr const char* kErrorFileSuffix = ".errors";

struct ErrorLineFields {
    QString objectType, objectName;
    QString line, column, severity;  // each with the blank in front of it
    QString category;                // trimmed
    QString message;                 // shift-out and shift-in shown as blanks
};

// The fields of a line; nullopt when it lacks a part of the shape (the list
// then shows the line whole).
WORKSPACE_API std::optional<ErrorLineFields> ParseErrorLine(const QString& line);

// Fields by number, as the error list's readers ask for them: 1 type,
// 2 name, 3 line, 4 column, 0 severity, 6 category, 5 message; the empty
// text for any other number and for a line that does not parse.
WORKSPACE_API QString GetErrorField(const QString& line, int which);

// A field as a number: the line or column; nullopt when it is not one.
WORKSPACE_API std::optional<int> ErrorNumber(const QString& field);

// The lines of an error file (without their line ends; empty lines
// skipped). A missing file has none. The text is UTF-8, read as Latin-1
// where it is not valid UTF-8.
WORKSPACE_API QStringList ReadErrorFile(const QString& path);
