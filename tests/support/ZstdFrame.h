#pragma once
// zstd frames made by hand, for readers of packed data that must refuse what
// a frame's header claims beyond what its blocks can hold.
#include <cstdint>
#include <optional>
#include <string>

namespace zv_test {

// A zstd frame made by hand: its header (with or without a content size)
// and its blocks, raw or a run of one byte value.
class ZstdFrame {
public:
    explicit ZstdFrame(std::optional<std::uint32_t> declared = std::nullopt) : bytes_("\x28\xB5\x2F\xFD", 4) {
        if (declared) {
            bytes_ += char(0xA0);  // a 4-byte content size, one segment
            for (int i = 0; i < 4; ++i) bytes_ += char(*declared >> (8 * i));
        } else {
            bytes_ += '\0';
            bytes_ += char(0x38);  // a window of 128 KiB
        }
    }
    ZstdFrame& Raw(const std::string& data, bool last = false) {
        Block(data.size(), 0, last);
        bytes_ += data;
        return *this;
    }
    ZstdFrame& Run(std::size_t size, char value, bool last = false) {
        Block(size, 1, last);
        bytes_ += value;
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    void Block(std::size_t size, unsigned type, bool last) {
        const std::uint32_t header = std::uint32_t(size << 3 | type << 1 | (last ? 1 : 0));
        for (int i = 0; i < 3; ++i) bytes_ += char(header >> (8 * i));
    }
    std::string bytes_;
};

}  // namespace zv_test
