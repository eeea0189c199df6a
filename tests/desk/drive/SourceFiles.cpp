/*
 * Makes input files for scenarios: a ZIP through libarchive, and a text converted to EBCDIC with a
 * code-page table. Both take the target path relative to the given folder, create missing parent
 * folders and report failure through the error text.
 */
#include "SourceFiles.h"

#include "services/registration/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

namespace {

bool Save(const QString& path, const QByteArray& bytes, QString& error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure, so a full disk is not taken for success.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace

bool WriteZipFile(const QString& folder, const QStringList& args, QString& error) {
    if (args.size() < 2) {
        error = "zip FILE [password=SECRET] MEMBER=SOURCE...";
        return false;
    }
    const QString path = QDir(folder).filePath(args.front());
    QDir().mkpath(QFileInfo(path).absolutePath());
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    QStringList members = args.mid(1);
    // Only the first word after the file name can be the password; mid(9) cuts off "password=".
    // The options must be set before the archive is opened.
    if (members.front().startsWith("password=")) {
        archive_write_set_options(zip, "zip:encryption=zipcrypt");
        archive_write_set_passphrase(zip, members.takeFirst().mid(9).toUtf8().constData());
    }
    bool ok = archive_write_open_filename(zip, path.toLocal8Bit().constData()) == ARCHIVE_OK;
    for (const QString& member : members) {
        // The first "=" divides the word: "../x.pli=/tmp/a.pli" gives 8, so the name is "../x.pli"
        // and the rest the source. Without "=" the result is -1, and an empty name gives 0; both
        // are refused.
        const qsizetype equals = member.indexOf(u'=');
        QFile source(member.mid(equals + 1));
        if (!ok || equals <= 0 || !source.open(QIODevice::ReadOnly)) {
            error = "cannot add " + member;
            ok = false;
            break;
        }
        const QByteArray data = source.readAll();
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.left(equals).toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size belongs to the entry's header, which is written before the data, so the source
        // is read in full first.
        archive_entry_set_size(entry, data.size());
        ok = archive_write_header(zip, entry) == ARCHIVE_OK &&
             archive_write_data(zip, data.constData(), std::size_t(data.size())) == data.size();
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory, so a failure here spoils the file even if each
    // member went in.
    if (archive_write_close(zip) != ARCHIVE_OK) ok = false;
    // The message belongs to the archive object and has to be copied before that is freed.
    if (!ok && error.isEmpty()) error = QString::fromLocal8Bit(archive_error_string(zip));
    archive_write_free(zip);
    return ok;
}

bool WriteEbcdicFile(const QString& folder, const QStringList& args, QString& error) {
    if (args.size() < 3) {
        error = "ebcdic FILE TABLE LINE...";
        return false;
    }
    CCSID table;
    // An exception while loading the table becomes the error text, and no file is written.
    try {
        table.Load(args[1].toStdString(), 0);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Each line ends with a newline, the last one too: A and B become "A\nB\n".
    const std::u16string text = (args.mid(2).join(u'\n') + u'\n').toStdU16String();
    const std::string bytes = table.ToEBCDIC(text);
    // The length is passed along because EBCDIC data may hold zero bytes.
    return Save(QDir(folder).filePath(args.front()), QByteArray(bytes.data(), qsizetype(bytes.size())), error);
}
