#pragma once
// Marks parts of a program model as changed for regeneration: a key token
// that is un-trapped no longer names a source token, so regeneration writes
// its text anew instead of copying the source.
#include "VAZ/Common/Export.h"

class CpliProgram;
class CpliType;

class VAZ_API Invalidator {
public:
    enum Kind : int { kKeyTokens = 1 };

    explicit Invalidator(CpliProgram* program) : program_(program) {}
    Invalidator(const Invalidator&) = delete;
    Invalidator& operator=(const Invalidator&) = delete;

    // Kind 1: every present key token of the type node is un-trapped.
    void Invalidate(CpliType* type, int kind);

    CpliProgram* Program() const { return program_; }

private:
    CpliProgram* program_;
};
