/*
 * Turns the text of an error file into lines, and a line into its fields. ReadErrorFile supplies
 * whole lines; ParseErrorLine cuts one by the positions of its quotes and blanks, and
 * GetErrorField parses the line again on each call to hand out one field. Nothing is kept between
 * calls, and a line of another shape gives nullopt or empty text.
 */
#include "workspace/ErrorFile.h"

#include "workspace/WorkspaceFiles.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kBlank = u' ';

}  // namespace

std::optional<ErrorLineFields> ParseErrorLine(const QString& line) {
    const qsizetype q1 = line.indexOf(kQuote);
    if (q1 < 0) return std::nullopt;
    const qsizetype q2 = line.indexOf(kQuote, q1 + 1);
    if (q2 < 0) return std::nullopt;
    const qsizetype q3 = line.indexOf(kQuote, q2 + 1);
    if (q3 < 0) return std::nullopt;
    const qsizetype q4 = line.indexOf(kQuote, q3 + 1);
    if (q4 < 0) return std::nullopt;
    // Five blanks bound the four tokens; two blanks in a row make an empty
    // token and shift the rest to the right.
    qsizetype blanks[5];
    // Starts at the closing quote of the name, so blanks inside the quoted texts are not counted.
    // In "JOB" "PAY RUN" 12 8 error syntax Bad name, the five blanks stand before 12, 8, error,
    // syntax and Bad, and the message keeps its own blanks.
    qsizetype from = q4;
    for (qsizetype& blank : blanks) {
        blank = line.indexOf(kBlank, from);
        if (blank < 0) return std::nullopt;
        from = blank + 1;
    }
    ErrorLineFields fields;
    fields.message = line.mid(blanks[4] + 1);
    if (fields.message.isEmpty()) return std::nullopt;
    fields.message.replace(QChar(14), kBlank).replace(QChar(15), kBlank);
    fields.objectType = line.mid(q1 + 1, q2 - q1 - 1);
    fields.objectName = line.mid(q3 + 1, q4 - q3 - 1);
    fields.line = line.mid(blanks[0], blanks[1] - blanks[0]);
    fields.column = line.mid(blanks[1], blanks[2] - blanks[1]);
    fields.severity = line.mid(blanks[2], blanks[3] - blanks[2]);
    fields.category = line.mid(blanks[3], blanks[4] - blanks[3]).trimmed();
    return fields;
}

QString GetErrorField(const QString& line, int which) {
    const auto fields = ParseErrorLine(line);
    if (!fields) return {};
    switch (which) {
    case 0: return fields->severity;
    case 1: return fields->objectType;
    case 2: return fields->objectName;
    case 3: return fields->line;
    case 4: return fields->column;
    case 5: return fields->message;
    case 6: return fields->category;
    default: return {};
    }
}

std::optional<int> ErrorNumber(const QString& field) {
    bool ok = false;
    const int number = field.trimmed().toInt(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

QStringList ReadErrorFile(const QString& path) {
    const QByteArray bytes = ReadWorkspaceFile(QFileInfo(path).path(), path);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid byte sends the whole file through Latin-1, not just its line. Stateless makes a
    // sequence cut off at the end count as an error too.
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    QStringList lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (!line.isEmpty()) lines.append(line.toString());
    }
    return lines;
}
