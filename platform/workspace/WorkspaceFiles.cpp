/*
 * Reads files through the base library's confined input and turns its faults into messages. The
 * std::string overload does the reading and gives the bare reason; the Qt overload calls it and
 * puts the file's name in front.
 */
#include "workspace/WorkspaceFiles.h"

#include "baselib/ConfinedFiles.h"

bool ReadWorkspaceFile(const std::string& folder, const std::string& path, std::size_t limit, std::string& bytes,
                       std::string& why) {
    const InputResult read = ReadConfinedFile(folder, path, limit, bytes);
    why = InputFaultReason(read, limit);
    return read.fault == InputFault::None;
}

QByteArray ReadWorkspaceFile(const QString& folder, const QString& path, std::size_t limit, QString* error) {
    std::string bytes, why;
    if (!ReadWorkspaceFile(folder.toStdString(), path.toStdString(), limit, bytes, why)) {
        if (error) *error = QString::fromStdString("the file " + path.toStdString() + " was not read: " + why);
        return {};
    }
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QString SettingsFileFault(const QString& path) {
    const InputResult file = CheckInputFile(path.toStdString(), kMaxWorkspaceFileBytes);
    // A missing file is no fault here, since QSettings creates it on the first write.
    if (file.fault == InputFault::None || file.fault == InputFault::Missing) return {};
    return QString::fromStdString("the settings file " + path.toStdString() + " cannot be used: " +
                                  InputFaultReason(file, kMaxWorkspaceFileBytes));
}
