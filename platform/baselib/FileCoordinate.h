#pragma once
// A packed source position: file number in the low 18 bits and a signed column
// in the high 14 bits of the first word, the line in the second word.
#include "baselib/Export.h"

#include <cstdint>

class BASELIB_API FileCoordinate {
public:
    static constexpr int kFileBits = 18;
    static constexpr int kColumnBits = 14;
    static constexpr std::uint32_t kFileMask = (1u << kFileBits) - 1;

    constexpr FileCoordinate() = default;
    constexpr FileCoordinate(int file, int line, int column) { Set(file, line, column); }

    constexpr int File() const { return int(word_ & kFileMask); }
    // Arithmetic shift of the signed word restores a negative column.
    constexpr int Column() const { return std::int32_t(word_) >> kFileBits; }
    constexpr int Line() const { return line_; }

    constexpr void SetFile(int file) { word_ = (word_ & ~kFileMask) | (std::uint32_t(file) & kFileMask); }
    constexpr void SetColumn(int column) {
        word_ = (word_ & kFileMask) | (std::uint32_t(column) << kFileBits);
    }
    constexpr void SetLine(int line) { line_ = line; }
    constexpr void Set(int file, int line, int column) {
        SetFile(file);
        SetColumn(column);
        SetLine(line);
    }

    // The raw words, for persistence.
    constexpr std::uint32_t Word() const { return word_; }
    constexpr void SetWord(std::uint32_t w) { word_ = w; }

    // The position of nodes without source text: file 0, line -1, column -1.
    static constexpr FileCoordinate None() { return FileCoordinate(0, -1, -1); }

    // Order within one file: by line, then column.
    friend constexpr bool operator==(const FileCoordinate& a, const FileCoordinate& b) {
        return a.word_ == b.word_ && a.line_ == b.line_;
    }
    friend constexpr bool operator<(const FileCoordinate& a, const FileCoordinate& b) {
        return a.line_ != b.line_ ? a.line_ < b.line_ : a.Column() < b.Column();
    }
    friend constexpr bool operator>(const FileCoordinate& a, const FileCoordinate& b) { return b < a; }
    friend constexpr bool operator<=(const FileCoordinate& a, const FileCoordinate& b) { return !(b < a); }
    friend constexpr bool operator>=(const FileCoordinate& a, const FileCoordinate& b) { return !(a < b); }

private:
    std::uint32_t word_ = 0;
    std::int32_t line_ = 0;
};
