/*
 * Writes the error list of one Java source as text lines that share a single layout, put together
 * by Line. ProblemLine and SettingsLine supply the wording, and the two Write functions remove the
 * old file before they create a new one, so no stale errors outlive a run. Failures to create or
 * flush the file are thrown.
 */
#include "services/javaintake/ErrorsFile.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

std::string Line(const std::string& objectName, const std::string& row, const std::string& column,
                 const std::string& rest) {
    // Kind and name are quoted, the positions are bare, and rest has to bring its own leading
    // blank.
    return Quoted(java_errors::kEntityType) + ' ' + Quoted(objectName) + ' ' + row + ' ' + column + rest + kLineEnd;
}

// A position from the tree file as written, when it is a number; "0" (none)
// otherwise, so a damaged file cannot shift the line's fields.
std::string Position(const char* text) {
    const std::string value(text);
    // Nine digits at most keep the number within 32 bits. "12" stays, while "", "-3" and "12a"
    // give "0".
    const bool number = !value.empty() && value.size() <= 9 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    return number ? value : "0";
}

void RemoveIfPresent(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::ofstream Create(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot write " + path);
    return out;
}

}  // namespace

std::string OneLine(std::string message) {
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        // c still holds the CR after the skip, so the pair yields one blank: "a\r\nb\rc" becomes
        // "a b c".
        if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') ++i;  // the pair is one break
        out += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return out;
}

std::string ProblemLine(const std::string& objectName, const std::string& row, const std::string& column,
                        const std::string& message) {
    return Line(objectName, row, column, " Warning Compilation Error - " + OneLine(message));
}

std::string SettingsLine(const std::string& objectName, const std::string& text) {
    // Row and column are "0" because the message belongs to no place in the source.
    return Line(objectName, "0", "0", " Error Change Settings - " + OneLine(text));
}

bool WriteErrorsFile(pugi::xml_node unit, const std::string& objectName, const std::string& path) {
    RemoveIfPresent(path);
    std::ofstream out;
    bool written = false;
    for (pugi::xml_node problem : unit.children("problem")) {
        // Opened at the first problem, so a unit without problems leaves no empty file.
        if (!written) out = Create(path);
        out << ProblemLine(objectName, Position(problem.attribute("fromRow").value()),
                           Position(problem.attribute("fromCol").value()),
                           problem.attribute("message").value());
        written = true;
    }
    if (written && !out.flush()) throw std::runtime_error("Cannot write " + path);
    return written;
}

void WriteSettingsErrorsFile(const std::string& objectName, const std::string& text, const std::string& path) {
    RemoveIfPresent(path);
    std::ofstream out = Create(path);
    out << SettingsLine(objectName, text);
    if (!out.flush()) throw std::runtime_error("Cannot write " + path);
}
