#pragma once
// Storage pools. `Pool` is the process-wide storage over the heap; a VarPool
// is a named pool of variable-sized pieces that are all released together;
// a FixPool hands out items of one size. Memory from every pool reads as
// zero. Allocation throws std::bad_alloc when memory runs out, except
// GetMem, which gives null.
#include "baselib/Export.h"
#include "baselib/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CNode;

class BASELIB_API Storage {
public:
    virtual ~Storage();
    // Memory of transient objects (T) and of persistent ones (P). Freeing
    // null does nothing.
    virtual void* TAlloc(std::size_t size);
    virtual void TFree(void* p);
    virtual void* PAlloc(std::size_t size);
    virtual void PFree(void* p);
};

// The process-wide storage (never null).
extern BASELIB_API Storage* const Pool;

// A named pool. Pieces come from large blocks; a freed piece is reused for
// the next request of its size class; Reset releases everything at once.
class BASELIB_API VarPool : public Storage {
public:
    static constexpr std::size_t kDefaultBlockSize = 64 * 1024;

    explicit VarPool(const String& name, std::size_t blockSize = kDefaultBlockSize);
    ~VarPool() override;
    VarPool(const VarPool&) = delete;
    VarPool& operator=(const VarPool&) = delete;

    // Starts afresh: releases every piece and sets the block size.
    void InitPool(std::size_t blockSize = kDefaultBlockSize);
    // Releases every piece; the pool stays usable.
    void Reset();

    void* TAlloc(std::size_t size) override;
    void TFree(void* p) override;
    void* PAlloc(std::size_t size) override { return TAlloc(size); }
    void PFree(void* p) override { TFree(p); }

    const String& Name() const { return name_; }
    // Bytes handed out and not freed.
    std::size_t BytesInUse() const { return inUse_; }
    // Bytes held from the heap (blocks and large pieces).
    std::size_t BytesReserved() const { return reserved_; }

private:
    void* AllocLarge(std::size_t size);
    void* Carve(std::size_t bytes);

    String name_;
    std::size_t blockSize_;
    std::vector<void*> blocks_;  // blocks of small pieces, freed by Reset
    std::vector<void*> free_;    // free-list heads per size class
    void* large_ = nullptr;      // list of large pieces
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    std::size_t inUse_ = 0;
    std::size_t reserved_ = 0;
};

// Items of one size, `perBlock` to a block. Size items with sizeof.
class BASELIB_API FixPool {
public:
    FixPool(std::size_t itemSize, std::size_t perBlock);
    ~FixPool();
    FixPool(const FixPool&) = delete;
    FixPool& operator=(const FixPool&) = delete;

    void* Alloc();
    void Free(void* item);
    // Releases every item at once.
    void Reset();

    std::size_t ItemSize() const { return itemSize_; }
    std::size_t ItemsInUse() const { return inUse_; }

private:
    std::size_t itemSize_;
    std::size_t perBlock_;
    std::vector<void*> blocks_;
    void* free_ = nullptr;
    std::size_t nextInBlock_ = 0;  // items handed out of the last block
    std::size_t inUse_ = 0;
};

// Raw heap memory: GetMem gives zeroed memory or null when it runs out.
BASELIB_API void* GetMem(std::size_t size);
BASELIB_API void FreeMem(void* p);
// Zeroes `size` bytes at p.
BASELIB_API void ClearMem(void* p, std::size_t size);

// Key callbacks of the hash map: compare(stored key, wanted key) and a 32-bit
// hash. Scalar keys are passed by value, String keys by reference.
BASELIB_API bool CompareNodes(CNode* stored, CNode* wanted);
BASELIB_API int GetKeyFromNode(CNode* key);
BASELIB_API bool CompareInts(int stored, int wanted);
BASELIB_API int GetKeyFromInt(int key);
BASELIB_API bool CompareUnsigneds(unsigned stored, unsigned wanted);
BASELIB_API int GetKeyFromUnsigned(unsigned key);
BASELIB_API bool CompareStrings(const String& stored, const String& wanted);
BASELIB_API int GetKeyFromString(const String& key);
