#pragma once
// Reading a source's bytes, and writing a file whole or not at all: the
// bytes go to a temporary file beside the target, which replaces the target
// only once everything is written, so a failed write leaves the old file as
// it was.
#include <QSaveFile>
#include <QString>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace file_bytes {

inline std::vector<char> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteWhole(const std::string& path, const std::vector<char>& bytes) {
    QSaveFile out(QString::fromStdString(path));
    return out.open(QIODevice::WriteOnly) && out.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
           out.commit();
}

}  // namespace file_bytes
