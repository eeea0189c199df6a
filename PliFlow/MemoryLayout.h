#pragma once
// The PL/I data-flow layer, storage tier: one linear storage model of the
// analysed program, and what a reference may touch in it.
//
// Every declaration with storage of its own gets locations in one address
// space: top-level declarations one after another in tree order, structure
// members inside their structure (all members of a union at its start),
// parameters their own slot. A location is an address above 0. BASED
// declarations have no storage of their own: a reference to one touches
// what its pointer may point at. DEFINED declarations lie on their base.
#include "PliFlow/Export.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CNode;
class CpliCall;
class CpliDeclare;
class CpliDefined;

// How many characters into its base a DEFINED overlay starts: n - 1 for
// POSITION(n) with n a whole constant above 1 (its digits read in their
// base), else 0.
PLIFLOW_API long long PositionShift(CpliDefined* defined);

struct MemLayoutEntry {
    const CpliDeclare* declaration = nullptr;
    // The declaration's locations, first the one of its first instance.
    std::vector<long long> locations;
    long long size = 0;
};

class PLIFLOW_API MemUsageInfo {
public:
    // The entry of a declaration; null when it has none.
    const MemLayoutEntry* Find(const CNode* declaration) const;
    const std::vector<MemLayoutEntry>& Entries() const { return entries_; }
    // The next free address.
    long long End() const { return end_; }

    // Building: adds a location of a declaration (a new entry on the first).
    void Place(const CpliDeclare* declaration, long long location, long long size);
    void SetEnd(long long end) { end_ = end; }

private:
    std::vector<MemLayoutEntry> entries_;
    std::unordered_map<const CNode*, std::size_t> index_;
    long long end_ = 1;
};

class PLIFLOW_API CFSAliasAnalyzer {
public:
    // Values of an answer besides locations.
    static constexpr long long kUnknown = -1;  // may touch any location
    static constexpr long long kNowhere = -2;  // touches nothing (a null pointer)

    explicit CFSAliasAnalyzer(const MemUsageInfo& memory) : memory_(memory) {}

    // The locations a reference (a CpliVar, or a declaration taken as a
    // reference to itself) may touch when `statement` runs (null: anywhere
    // in the program), ascending: the declaration's own, for a BASED one
    // those of the possible pointer targets, for a DEFINED one its base's
    // moved by the position; kUnknown where it cannot tell.
    std::vector<long long> GetVarLocations(const CNode* reference, const CNode* statement) const;
    // The declarations whose address `pointer` may hold (ADDR assignments,
    // copies from other pointers, pointer arguments of internal calls), in
    // order of first assignment; empty when it never receives one here.
    const std::vector<const CpliDeclare*>& GetPointerTarget(const CNode* pointer) const;

    // Building: `pointer` may hold the address of `target`; a `copy` of
    // another pointer holds whatever that one may.
    void AddTarget(const CpliDeclare* pointer, const CpliDeclare* target);
    void AddCopy(const CpliDeclare* pointer, const CpliDeclare* source);
    void Resolve();

private:
    std::vector<long long> LocationsOf(const CpliDeclare* declaration, int depth) const;
    std::vector<long long> RootLocations(const CpliDeclare* root, const MemLayoutEntry& entry, int depth) const;
    std::vector<long long> BasedLocations(const CpliDeclare* root, const MemLayoutEntry& entry, CNode* based,
                                          int depth) const;
    std::vector<long long> DefinedLocations(CpliDefined* defined, int depth) const;

    const MemUsageInfo& memory_;
    std::unordered_map<const CNode*, std::vector<const CpliDeclare*>> targets_;
    std::vector<std::pair<const CpliDeclare*, const CpliDeclare*>> copies_;
};

struct PLIFLOW_API MemoryLayout {
    MemUsageInfo memory;
    CFSAliasAnalyzer alias{memory};
};

// The storage model of the program PliFlow analysed last (an empty one
// before any).
PLIFLOW_API std::unique_ptr<MemoryLayout> ComputeIAMemLayout();

// The parameters of an internal entry each with the argument a call passes
// it, in order (parameter, argument); none when the callee is external or no
// entry.
PLIFLOW_API std::vector<std::pair<CNode*, CNode*>> ParametersWithArguments(CpliDeclare* callee, CpliCall* call);
