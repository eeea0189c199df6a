#pragma once
// Source items and the source pool.
//
// While the preprocessor reads a program, one SourceItem per file (the main
// file, each include, the prelude) records which lexeme ids the file produced
// and which text it spans. The parse driver collects them as an ItemTree (an
// include is a child of the file that includes it) and, when parsing ends,
// flattens the tree into a SourcePool: one pool per tree level, each level in
// reading order, each item with the pool of its own includes. Regeneration
// asks the pool which file a lexeme id belongs to (FindID).
//
// Ownership: a descriptor is shared by every copy of its SourceItem and is
// never freed by an item or a tree node; the pool that the tree is flattened
// into owns the descriptors and the sub-pools of its items.
#include "VAZ/Common/Export.h"
#include "baselib/FileCoordinate.h"
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

#include <memory>

class TextFile;

// What kind of file an item stands for.
class VAZ_API ItemDescr : public Persistent {
public:
    enum Tag : int {
        tgSource = 0,     // a source file (the main file)
        tgSourceAlt = 1,  // a source file; dumped like tgSource
        tgInclude = 2,    // an included file (every IncludeDescr)
    };

    Tag tag = tgSource;

    static int SerialTag;

    ItemDescr() = default;
    ItemDescr(const ItemDescr&) = default;
    ItemDescr& operator=(const ItemDescr&) = default;
    explicit ItemDescr(ObjectStore&) {}

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;
    // "SOURCE" or "INCLUDE" (nothing for an unknown tag).
    virtual void Dump(TextFile& out) const;

protected:
    explicit ItemDescr(Tag t) : tag(t) {}
};

// One included file.
class VAZ_API IncludeDescr : public ItemDescr {
public:
    static constexpr int EmptyFileNum = -1;

    String name;                // the include name as written
    int file = EmptyFileNum;    // number in the file table once the file is opened
    bool predefined = false;    // made by Predef (the prelude file)
    bool inMacro = false;       // met while a macro substitution was open
    bool viaParser = false;     // created by the preprocessor's parser

    static int SerialTag;

    IncludeDescr() : ItemDescr(tgInclude) {}
    explicit IncludeDescr(const String& name) : ItemDescr(tgInclude), name(name) {}
    IncludeDescr(const String& name, int file) : ItemDescr(tgInclude), name(name), file(file) {}
    // A copy names the same include but is not yet opened: the file number
    // and the two context flags start afresh.
    IncludeDescr(const IncludeDescr& o) : ItemDescr(o), name(o.name), predefined(o.predefined) {}
    // Assignment copies everything.
    IncludeDescr& operator=(const IncludeDescr&) = default;
    explicit IncludeDescr(ObjectStore& store) : ItemDescr(store) { tag = tgInclude; }

    static IncludeDescr* Predef(const String& name);

    void SetFile(int f) { file = f; }

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;
    // The ItemDescr text, " name", " file", then " PREDEFINED " or " ".
    void Dump(TextFile& out) const override;
};

// One file's extent: descriptor, lexeme id range and text positions.
class VAZ_API SourceItem : public Persistent {
public:
    ItemDescr* descr = nullptr;   // shared by all copies; never freed by the item
    bool changed = false;         // the file's text was changed
    unsigned firstId = 0;         // first lexeme id the file produced
    unsigned lastId = 0;          // last lexeme id (inclusive)
    FileCoordinate start;
    FileCoordinate stop;

    static int SerialTag;

    // A new tag-0 descriptor is made for the first two forms.
    SourceItem();
    explicit SourceItem(const FileCoordinate& start);
    SourceItem(ItemDescr* descr, const FileCoordinate& start) : descr(descr), start(start) {}
    SourceItem(ItemDescr* descr, unsigned firstId, unsigned lastId, const FileCoordinate& start,
               const FileCoordinate& stop)
        : descr(descr), firstId(firstId), lastId(lastId), start(start), stop(stop) {}
    SourceItem(const SourceItem&) = default;
    SourceItem& operator=(const SourceItem&) = default;
    // Restoring constructor: Serialize fills the item.
    explicit SourceItem(ObjectStore&) {}

    void Update(unsigned first, unsigned last, const FileCoordinate& stopAt) {
        Update(first, last);
        stop = stopAt;
    }
    void Update(unsigned first, unsigned last) {
        firstId = first;
        lastId = last;
    }
    void Change() { changed = true; }
    bool Holds(unsigned id) const { return firstId <= id && id <= lastId; }

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;
    // The stored members; `ownsDescr` when the holder of the item owns the
    // descriptor (a pool item), so the store claims it.
    void StreamMembers(ObjectStore& store, bool ownsDescr);
    // "<descriptor>, (first, last), <f, l, c>, <f, l, c>\n"
    void Dump(TextFile& out) const;
};

// The collection tree built while one program is parsed. A node owns its
// sibling chain and its children (not the descriptors of their items).
class VAZ_API ItemTree {
public:
    ItemTree* next = nullptr;   // next sibling
    ItemTree* child = nullptr;  // first child: an include of this file
    SourceItem item;

    ItemTree() = default;
    explicit ItemTree(const SourceItem& item) : item(item) {}
    // Nodes own their links, so they are not copied.
    ItemTree(const ItemTree&) = delete;
    ItemTree& operator=(const ItemTree&) = delete;
    virtual ~ItemTree();

    // Inserts `node` directly behind this node; `node` must be unlinked.
    ItemTree& Wide(ItemTree* node);
    // Adds `node` as a child: the first child, else directly behind it, so
    // that flattening restores the order of addition.
    ItemTree& Deep(ItemTree* node);

    // The item at `indent` blanks, its children at indent + 2, then the
    // following siblings at `indent`.
    void Dump(TextFile& out, int indent) const;
};

class SourcePool;

// One file of a pool level with the pool of its includes. Owns the item's
// descriptor and the sub-pool.
class VAZ_API SourcePoolItem : public Persistent {
public:
    SourceItem item{nullptr, FileCoordinate()};
    SourcePool* subPool = nullptr;  // null when the file includes nothing

    static int SerialTag;

    SourcePoolItem() = default;
    // Copies the node's item and flattens its children into the sub-pool.
    explicit SourcePoolItem(const ItemTree* node);
    SourcePoolItem(const SourcePoolItem&) = delete;
    SourcePoolItem& operator=(const SourcePoolItem&) = delete;
    SourcePoolItem(SourcePoolItem&& o) noexcept;
    SourcePoolItem& operator=(SourcePoolItem&& o) noexcept;
    explicit SourcePoolItem(ObjectStore&) {}
    ~SourcePoolItem() override;

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;
    void Dump(TextFile& out, int indent) const;
};

// The files of one tree level, in reading order, ordered by lexeme id range.
class VAZ_API SourcePool : public Persistent {
public:
    static int SerialTag;

    SourcePool() = default;
    explicit SourcePool(int count);
    SourcePool(const SourcePool&) = delete;
    SourcePool& operator=(const SourcePool&) = delete;
    explicit SourcePool(ObjectStore&) {}
    ~SourcePool() override;

    // The pool of `root` and its siblings (null for a null root). The tree
    // stays intact; its descriptors now belong to the pool.
    static SourcePool* CreatePool(const ItemTree* root);

    int Count() const { return count; }
    // Index of the item whose id range holds `id`; Count() when none does.
    unsigned FindID(unsigned id) const;
    // Item i; an index out of range is reported and yields a blank item.
    SourcePoolItem& operator[](unsigned i);
    const SourcePoolItem& operator[](unsigned i) const;

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;
    // Every item in index order at `indent`, sub-pools at indent + 2.
    void Dump(TextFile& out, int indent) const;
    // Writes the pool into "SourcePool.dmp" in the project folder, only while
    // the base library's dump switch is on.
    void DumpToFile() const;

private:
    int count = 0;
    std::unique_ptr<SourcePoolItem[]> items;
};

VAZ_API Persistent* CreateItemDescr(ObjectStore& store);
VAZ_API Persistent* CreateIncludeDescr(ObjectStore& store);
VAZ_API Persistent* CreateSourceItem(ObjectStore& store);
VAZ_API Persistent* CreateSourcePoolItem(ObjectStore& store);
VAZ_API Persistent* CreateSourcePool(ObjectStore& store);
