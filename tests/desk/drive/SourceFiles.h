#pragma once
// Files a scenario makes as they would arrive from elsewhere: a ZIP
// (possibly encrypted, members under any name) and a source in EBCDIC.
#include <QString>
#include <QStringList>

// zip FILE [password=SECRET] MEMBER=SOURCE...: the member names as given
// ("../x.pli" too), each holding the bytes of its source file.
bool WriteZipFile(const QString& folder, const QStringList& args, QString& error);
// ebcdic FILE TABLE LINE...: the lines as 80-byte records of a shipped code-page table.
bool WriteEbcdicFile(const QString& folder, const QStringList& args, QString& error);
