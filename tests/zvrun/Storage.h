#pragma once
// The run's memory: blocks of bytes, and the shapes that lay a declaration
// out in them as PL/I does (structures member after member, unions over
// one place, arrays row by row), so that BASED, DEFINED and ADDR see the
// bytes other names wrote.
#include "zvrun/Value.h"

#include <memory>
#include <vector>

class CpliDeclare;

namespace zvrun {

class Memory {
public:
    Memory() : blocks_(1) {}  // block 0 stands for NULL
    Address Allocate(std::size_t size);
    // `size` bytes at `at`; a NULL or out-of-bounds place is outside the
    // subset (the program would be in error).
    std::uint8_t* Bytes(Address at, std::size_t size);

    Value Load(Address at, const Scalar& scalar);
    void Store(Address at, const Scalar& scalar, const Value& value);

private:
    std::vector<std::vector<std::uint8_t>> blocks_;
};

struct Dimension {
    long lower = 1;
    long upper = 0;
    long Extent() const { return upper >= lower ? upper - lower + 1 : 0; }
};

// The layout of one declaration: a scalar, or a structure of members, with
// dimensions of its own.
struct Shape {
    const CpliDeclare* declare = nullptr;
    Scalar scalar;                   // kind None for a structure
    std::vector<Dimension> dims;     // this level's own
    std::vector<std::unique_ptr<Shape>> members;
    bool isUnion = false;
    std::size_t elementSize = 0;     // one element of this level
    std::size_t offset = 0;          // within the enclosing structure's element

    std::size_t Size() const;
    bool IsStructure() const { return scalar.kind == Scalar::None; }
    // Sizes and offsets from the members up.
    void Lay();
    std::unique_ptr<Shape> Clone() const;
};

}  // namespace zvrun
