#pragma once
// The text layout of a program: what the parser sees of the source besides
// its tokens, so that regeneration can reproduce it. Per source file the
// margin changes (*PROCESS MARGINS) and the positions of all comments; for the
// program its source pool and its macro trace.
//
// The parse driver's callbacks fill the global `layout` during a parse; at
// the end the driver sets the pool and hands the layout to the program node,
// with which it is stored and restored.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/FlexBuffer.h"
#include "baselib/FileCoordinate.h"
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

#include <cstdint>
#include <vector>

class SourcePool;
class MacroTreeInfo;

// The layout of one source file. The records live back to back in byte
// buffers, which are persisted as they stand (little-endian).
class VAZ_API FileLayout : public Persistent {
public:
    struct MARGINS {
        std::uint32_t left;
        std::uint32_t right;
    };
    struct COMMENT {
        FileCoordinate start;
        FileCoordinate stop;
        std::uint8_t fresh;    // 1 when added, 0 once touched
        std::uint8_t deleted;  // set by regeneration for a comment inside deleted text
        std::uint8_t padding[2];
    };

    static int SerialTag;

    FileLayout();
    FileLayout(const FileLayout&) = default;
    FileLayout& operator=(const FileLayout&) = default;
    explicit FileLayout(ObjectStore&);

    // Records a margin change; ignored unless `line` lies beyond the last
    // recorded one (the first change always records).
    FileLayout& ChangeMargins(unsigned left, unsigned right, unsigned line);
    // Records a comment; ignored unless it starts after the last one ends.
    FileLayout& AddComment(const FileCoordinate& start, const FileCoordinate& stop);
    // Marks the last comment as touched.
    FileLayout& TouchComment();

    int MarginsCount() const { return int(lines.len() / sizeof(std::uint32_t)); }
    int CommentsCount() const { return int(comments.len() / sizeof(COMMENT)); }
    // The i-th record, 0 <= i < the count of its buffer.
    MARGINS& GetMargins(int i) { return Records<MARGINS>(margins)[i]; }
    std::uint32_t& GetLine(int i) { return Records<std::uint32_t>(lines)[i]; }
    COMMENT* GetComment(int i) { return &Records<COMMENT>(comments)[i]; }
    const MARGINS& GetMargins(int i) const { return Records<MARGINS>(margins)[i]; }
    std::uint32_t GetLine(int i) const { return Records<std::uint32_t>(lines)[i]; }
    const COMMENT* GetComment(int i) const { return &Records<COMMENT>(comments)[i]; }

    // Trims the buffers to their contents.
    void Commit();
    // Writes the layout as text into `name` (in the project folder), only
    // while the base library's dump switch is on.
    void Dump(const String& name) const;

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;

private:
    template <class R>
    static R* Records(FlexBuffer& b) { return reinterpret_cast<R*>(b.buf()); }
    template <class R>
    static const R* Records(const FlexBuffer& b) {
        return reinterpret_cast<const R*>(b.buf());
    }

    FlexBuffer margins;
    FlexBuffer lines;
    FlexBuffer comments;
};

// One element of Layout. Owns its file layout.
class VAZ_API TextEntry : public Persistent {
public:
    FileLayout* fileLayout = nullptr;
    TextEntry* next = nullptr;

    static int SerialTag;

    TextEntry() : fileLayout(new FileLayout) {}
    explicit TextEntry(FileLayout* layout) : fileLayout(layout) {}
    TextEntry(const TextEntry&) = delete;
    TextEntry& operator=(const TextEntry&) = delete;
    explicit TextEntry(ObjectStore&) {}
    ~TextEntry() override;

    FileLayout* GetItem() const { return fileLayout; }
    void Commit();

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;
};

// The file layouts of a program; element i is the layout of file number i.
// The store keeps them as a list; they are found by number through an index
// beside it (an include met in a loop adds a file at every pass, and a walk
// of the list for each comment grew with the square of the passes).
class VAZ_API Layout : public PArray<TextEntry> {
public:
    static int SerialTag;

    Layout() = default;
    explicit Layout(ObjectStore&) {}

    // The layout of file i, created (with every missing one before it) on
    // demand; null only for a negative i.
    FileLayout* operator[](int i);
    void Commit();
    // Dumps every file's layout into "<name><ext>.layout.dmp".
    void Dump() const;

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;

private:
    std::vector<TextEntry*> byFile_;  // the list's entries in order
};

class VAZ_API TextLayout : public Persistent {
public:
    static int SerialTag;

    TextLayout() = default;
    // Owns its pool and trace: not copied.
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;
    explicit TextLayout(ObjectStore&) {}
    ~TextLayout() override;

    TextLayout& ChangeMargins(unsigned left, unsigned right, unsigned line, int file);
    // Adds the comment to the layout of its start's file.
    TextLayout& AddComment(const FileCoordinate& start, const FileCoordinate& stop);
    // Touches the last comment added, if any.
    TextLayout& TouchComment();

    void Commit() { files.Commit(); }
    FileLayout* operator[](int file) { return files[file]; }
    int Count() const { return files.Count(); }

    // Takes ownership of the pool (a previous one is freed).
    void SetPool(SourcePool* p);
    SourcePool* Pool() const { return pool; }
    // Takes ownership of the macro trace (a previous one is freed).
    void SetMacroTree(MacroTreeInfo* tree);
    MacroTreeInfo* MacroTree() const { return macroTree; }

    void Dump() const { files.Dump(); }

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;

private:
    Layout files;
    SourcePool* pool = nullptr;
    int lastCommentFile = -1;
    MacroTreeInfo* macroTree = nullptr;
    FileLayout* lastCommentLayout = nullptr;  // the layout of lastCommentFile
    // A comment was added since the last touch: the parser touches for every
    // token it reads, and nearly every touch finds nothing new.
    bool commentAdded = false;
};

// The layout that the current parse fills.
extern VAZ_API TextLayout* layout;
// Starts the layout of a new parse: `layout` becomes a fresh TextLayout. The
// previous one is not freed: it belongs to the program it was handed to (a
// driver that did not hand it over deletes it itself).
VAZ_API TextLayout* StartNewLayout();
// Deletes a layout made by StartNewLayout; when it is the one in force, the
// initial layout is in force again.
VAZ_API void DeleteLayout(TextLayout* dying);

// Hands `owned` to the current node arena: it is deleted (with DeleteLayout)
// when the arena goes, so a program's layout goes with the program's nodes.
// Returns the arena's cell that holds it.
VAZ_API TextLayout*& TieLayoutToArena(TextLayout* owned);
// A program's layout member: the store claims it as owned (no two programs of
// a container share one), and a restored layout is tied to the current arena
// as a parsed program's is, so no caller frees it by hand.
VAZ_API void StreamOwnedLayout(ObjectStore& store, TextLayout*& owned);

VAZ_API Persistent* CreateFileLayout(ObjectStore& store);
VAZ_API Persistent* CreateTextEntry(ObjectStore& store);
VAZ_API Persistent* CreateLayout(ObjectStore& store);
VAZ_API Persistent* CreateTextLayout(ObjectStore& store);
