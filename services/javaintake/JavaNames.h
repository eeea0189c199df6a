#pragma once
// Java names that become folders and file names: a package clause read from
// a source is only trusted once every segment is a Java identifier, so a
// package can never name a path outside the source folder.
#include "services/javaintake/Export.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// A Java identifier: a letter, "_" or "$" first, then letters, digits, "_"
// or "$"; no keyword or literal (class, true, null, ...).
JAVAINTAKE_API bool IsJavaIdentifier(QStringView text);

// A dotted package name whose every segment is a Java identifier
// ("com.acme.util"); the empty text is none.
JAVAINTAKE_API bool IsJavaPackageName(QStringView text);

// The folder segments of a valid package name ("com.acme" gives com, acme);
// empty for an invalid one.
JAVAINTAKE_API QStringList PackageFolders(QStringView packageName);
