// Memory blocks, scalar encodings and declaration layouts.
#include "zvrun/Storage.h"

#include <cstring>

namespace zvrun {

namespace {

// Varying strings keep their length in two bytes in front.
std::size_t LengthPrefix(const Scalar& scalar) { return scalar.varying ? 2 : 0; }

// Writes the low `size` bytes of the two's-complement value, lowest byte first, whatever the
// host's byte order. -2 in two bytes becomes FE FF.
void PutInteger(std::uint8_t* at, std::size_t size, __int128 value) {
    for (std::size_t k = 0; k < size; ++k) at[k] = std::uint8_t(value >> (8 * k));
}

// The inverse of PutInteger. `size` must be 1 to 16, since the byte at `size - 1` is read for the
// sign.
__int128 GetInteger(const std::uint8_t* at, std::size_t size) {
    unsigned __int128 value = 0;
    for (std::size_t k = 0; k < size; ++k) value |= (unsigned __int128)at[k] << (8 * k);
    // Extends the sign from the top stored bit, so FE FF reads back as -2 and not 65534. Sixteen
    // bytes fill the value already, and a shift by 128 would be undefined.
    if (size < 16 && (at[size - 1] & 0x80)) value |= ~(unsigned __int128)0 << (8 * size);
    return (__int128)value;
}

}  // namespace

Address Memory::Allocate(std::size_t size) {
    // The new block is zeroed, so a varying string in it starts out with length 0. Block 0 exists
    // from construction, so no allocation gets its number.
    blocks_.emplace_back(size, std::uint8_t(0));
    return Address{std::uint32_t(blocks_.size() - 1), 0};
}

std::uint8_t* Memory::Bytes(Address at, std::size_t size) {
    if (at.IsNull()) throw Unsupported("storage addressed through a NULL locator");
    // The sum is taken in std::size_t, and an access that ends exactly at the block's end passes.
    // Blocks are not resized after Allocate, so this check holds for the returned pointer too.
    if (at.block >= blocks_.size() || std::size_t(at.offset) + size > blocks_[at.block].size())
        throw Unsupported("storage addressed past the end of its allocation");
    return blocks_[at.block].data() + at.offset;
}

Value Memory::Load(Address at, const Scalar& scalar) {
    std::uint8_t* bytes = Bytes(at, scalar.Size());
    switch (scalar.kind) {
        case Scalar::Fixed: {
            Value v = Value::OfFixed(GetInteger(bytes, scalar.Size()), scalar.scale);
            // The bytes hold only the scaled integer. Scale and precision come from the
            // declaration, so another scalar over the same bytes reads another number.
            v.precision = scalar.precision;
            return v;
        }
        case Scalar::Float: {
            Value v;
            if (scalar.Size() == 4) {
                float f;
                std::memcpy(&f, bytes, 4);
                v = Value::OfFloat(f);
            } else {
                double d;
                std::memcpy(&d, bytes, 8);
                v = Value::OfFloat(d);
            }
            v.precision = scalar.precision;
            return v;
        }
        case Scalar::Char: {
            std::size_t length = std::size_t(scalar.length);
            // GetInteger sign-extends, so the mask restores lengths from 32768 up. The minimum
            // keeps the read within the declared length when other names have overwritten the
            // prefix.
            if (scalar.varying) length = std::min<std::size_t>(length, std::size_t(GetInteger(bytes, 2)) & 0xFFFF);
            return Value::OfChar(std::string(reinterpret_cast<const char*>(bytes + LengthPrefix(scalar)), length));
        }
        case Scalar::Bit: {
            std::size_t length = std::size_t(scalar.length);
            if (scalar.varying) length = std::min<std::size_t>(length, std::size_t(GetInteger(bytes, 2)) & 0xFFFF);
            std::string bits(length, '0');
            const std::uint8_t* data = bytes + LengthPrefix(scalar);
            for (std::size_t k = 0; k < length; ++k)
                if (data[k / 8] & (0x80 >> (k % 8))) bits[k] = '1';
            return Value::OfBit(bits);
        }
        case Scalar::Pointer:
            return Value::OfPointer(Address{std::uint32_t(GetInteger(bytes, 4)), std::uint32_t(GetInteger(bytes + 4, 4))});
        case Scalar::Entry:
        case Scalar::Label: return Value::OfHandle(scalar.kind, std::uint32_t(GetInteger(bytes, 4)));
        case Scalar::None: break;
    }
    throw Unsupported("a load of a structure as one value");
}

void Memory::Store(Address at, const Scalar& scalar, const Value& value) {
    // Converting first gives the text the target's length, or at most that for a varying one,
    // which the copies below rely on. A failed conversion throws before a byte changes.
    const Value v = Convert(value, scalar);
    std::uint8_t* bytes = Bytes(at, scalar.Size());
    switch (scalar.kind) {
        case Scalar::Fixed: PutInteger(bytes, scalar.Size(), v.fixed); return;
        case Scalar::Float:
            if (scalar.Size() == 4) {
                const float f = float(v.flt);
                std::memcpy(bytes, &f, 4);
            } else {
                std::memcpy(bytes, &v.flt, 8);
            }
            return;
        case Scalar::Char:
            if (scalar.varying) PutInteger(bytes, 2, __int128(v.text.size()));
            // A varying string shorter than its maximum leaves the bytes behind its current text
            // as they were.
            std::memcpy(bytes + LengthPrefix(scalar), v.text.data(), v.text.size());
            return;
        case Scalar::Bit: {
            if (scalar.varying) PutInteger(bytes, 2, __int128(v.text.size()));
            std::uint8_t* data = bytes + LengthPrefix(scalar);
            for (std::size_t k = 0; k < v.text.size(); ++k) {
                const std::uint8_t mask = std::uint8_t(0x80 >> (k % 8));
                // Changes one bit at a time, so the unused low bits of the last byte keep their
                // contents. Bit 0 of the string is the byte's highest bit.
                data[k / 8] = std::uint8_t(v.text[k] == '1' ? data[k / 8] | mask : data[k / 8] & ~mask);
            }
            return;
        }
        case Scalar::Pointer:
            PutInteger(bytes, 4, v.address.block);
            PutInteger(bytes + 4, 4, v.address.offset);
            return;
        case Scalar::Entry:
        case Scalar::Label: PutInteger(bytes, 4, v.handle); return;
        case Scalar::None: break;
    }
    throw Unsupported("a store of one value into a structure");
}

// Valid only after Lay. A 4-byte element with bounds (3, 0:1) takes 4 * 3 * 2 = 24 bytes, and an
// empty dimension makes the size 0.
std::size_t Shape::Size() const {
    std::size_t size = elementSize;
    for (const Dimension& d : dims) size *= std::size_t(d.Extent());
    return size;
}

void Shape::Lay() {
    if (!IsStructure()) {
        elementSize = scalar.Size();
        return;
    }
    elementSize = 0;
    for (auto& member : members) {
        // The member goes first, because its Size below needs its own elementSize.
        member->Lay();
        // Members follow each other without alignment gaps. A 2-byte member and an array of three
        // 4-byte ones get offsets 0 and 2, 14 bytes in all; in a union both start at 0 and the
        // size is 12.
        member->offset = isUnion ? 0 : elementSize;
        elementSize = isUnion ? std::max(elementSize, member->Size()) : elementSize + member->Size();
    }
}

// Copies the whole member tree, so the copy can be laid out again without touching this one. The
// declaration is only pointed to and is shared by both.
std::unique_ptr<Shape> Shape::Clone() const {
    auto copy = std::make_unique<Shape>();
    copy->declare = declare;
    copy->scalar = scalar;
    copy->dims = dims;
    copy->isUnion = isUnion;
    copy->elementSize = elementSize;
    copy->offset = offset;
    for (const auto& member : members) copy->members.push_back(member->Clone());
    return copy;
}

}  // namespace zvrun
