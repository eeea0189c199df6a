/*
 * Collects margin changes and comment positions per source file and stores and restores them
 * together with the source pool and the macro trace. A call on TextLayout picks the file's
 * FileLayout by number through Layout, which creates missing entries, and FileLayout appends a
 * fixed-size record to a byte buffer. Records are accepted only in ascending position, so text
 * that is read again adds nothing. The global `layout` is never null: it points to a static
 * initial object until StartNewLayout replaces it, and DeleteLayout falls back to that object. A
 * layout tied to the arena is deleted through its cell there.
 */
#include "VAZ/Layout/TextLayout.h"

#include "VAZ/Layout/ProjectDump.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/MacroTree/MacroTree.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"

#include <bit>
#include <cstddef>
#include <vector>

// The records are persisted as raw little-endian bytes.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(FileLayout::MARGINS) == 8);
// Two coordinates take 16 bytes, then come two flags and two padding bytes. These sizes are the
// stored format: a changed member would make existing containers unreadable.
static_assert(sizeof(FileLayout::COMMENT) == 20);
static_assert(offsetof(FileLayout::COMMENT, fresh) == 16);

namespace {
constexpr const char* kAssertPath = "VAZ\\Layout\\TextLayout";
constexpr unsigned kMarginsStep = 128;
constexpr unsigned kLinesStep = 128;
constexpr unsigned kRestoredLinesStep = 64;
constexpr unsigned kCommentsStep = 1280;

// A buffer travels as its byte length, then every byte.
void StreamBuffer(ObjectStore& store, FlexBuffer& buffer) {
    if (store.IsStoring()) {
        int length = int(buffer.len());
        store << length;
        for (char* p = buffer.buf(), *end = p + length; p != end; ++p) store << *p;
    } else if (store.IsRestoring()) {
        int length = 0;
        store.StreamCount(length);
        std::vector<char> bytes(std::size_t(length), 0);
        for (char& c : bytes) store << c;
        buffer.FromBuffer(bytes.data(), unsigned(length));
    }
}

bool After(const FileCoordinate& end, const FileCoordinate& start) {
    return end.Line() < start.Line() || (end.Line() == start.Line() && end.Column() < start.Column());
}
}  // namespace

int FileLayout::SerialTag = 0;
int TextEntry::SerialTag = 0;
int Layout::SerialTag = 0;
int TextLayout::SerialTag = 0;

namespace {
// The layout in force before any run starts one of its own; it lives as long
// as the library.
TextLayout& InitialLayout() {
    static TextLayout initial;
    return initial;
}
}  // namespace

// The function's static is constructed on first use, so this pointer is valid even if another
// initializer runs earlier.
TextLayout* layout = &InitialLayout();

TextLayout* StartNewLayout() { return layout = new TextLayout; }

// Null and the initial layout are ignored. The global is redirected before the delete so that it
// never dangles.
void DeleteLayout(TextLayout* dying) {
    if (!dying || dying == &InitialLayout()) return;
    if (layout == dying) layout = &InitialLayout();
    delete dying;
}

// The arena holds only a pointer-sized cell. The callback deletes whatever the cell holds when the
// arena goes, so setting the cell to null through the returned reference cancels the deletion.
TextLayout*& TieLayoutToArena(TextLayout* owned) {
    void* memory = NodeArena::Current().AllocateObject(
        sizeof(TextLayout*), [](void* p) { DeleteLayout(*static_cast<TextLayout**>(p)); });
    return *static_cast<TextLayout**>(memory) = owned;
}

void StreamOwnedLayout(ObjectStore& store, TextLayout*& owned) {
    store.Owned(owned);
    if (!store.IsRestoring() || !owned) return;
    // A failed load deletes the layout itself: the arena's cell must not
    // delete it again.
    store.ClearOnFailure(TieLayoutToArena(owned));
}

// ---------------------------------------------------------------- FileLayout

FileLayout::FileLayout() : margins(kMarginsStep), lines(kLinesStep), comments(kCommentsStep) {}

FileLayout::FileLayout(ObjectStore&) : margins(kMarginsStep), lines(kRestoredLinesStep), comments(kCommentsStep) {}

FileLayout& FileLayout::ChangeMargins(unsigned left, unsigned right, unsigned line) {
    const int n = MarginsCount();
    if (n > 0 && line <= GetLine(n - 1)) return *this;
    const MARGINS record{left, right};
    const std::uint32_t at = line;
    // `margins` and `lines` are parallel: record i of one belongs to record i of the other, so
    // both must be appended together.
    margins.put(&record, sizeof record);
    lines.put(&at, sizeof at);
    return *this;
}

FileLayout& FileLayout::AddComment(const FileCoordinate& start, const FileCoordinate& stop) {
    const int n = CommentsCount();
    if (n > 0) {
        const COMMENT& last = *GetComment(n - 1);
        if (last.stop.File() != start.File() && !DoDebug()) _Zv_ASSERT(kAssertPath, 130);
        if (!After(last.stop, start)) return *this;
    }
    // The padding is set explicitly because the whole record is persisted byte by byte.
    const COMMENT record{start, stop, 1, 0, {0, 0}};
    // The buffer's own growth is linear; a file of thousands of comments
    // would move it thousands of times. Doubling moves it a few times
    // (Commit cuts it to its records).
    if (comments.len() + sizeof record >= comments.Capacity()) comments.extend(2 * comments.Capacity());
    comments.put(&record, sizeof record);
    return *this;
}

FileLayout& FileLayout::TouchComment() {
    if (const int n = CommentsCount(); n > 0) GetComment(n - 1)->fresh = 0;
    return *this;
}

void FileLayout::Commit() {
    margins.cut();
    lines.cut();
    comments.cut();
}

void FileLayout::Dump(const String& name) const {
    if (!cfg->GetDump()) return;
    TextFile out;
    if (!OpenProjectDump(out, name)) return;
    out.Print("Margins changes\n");
    out.Print("Line number:    Left:    Right:\n");
    for (int i = 0; i < MarginsCount(); ++i)
        out.Print("%d %d %d\n", GetLine(i), GetMargins(i).left, GetMargins(i).right);
    out.Print("Comments\n");
    out.Print("Start(line,column):   End(line,column):\n");
    for (int i = 0; i < CommentsCount(); ++i) {
        const COMMENT& c = *GetComment(i);
        out.Print("%d,%d  %d,%d\n", c.start.Line(), c.start.Column(), c.stop.Line(), c.stop.Column());
    }
    out.Close();
}

void FileLayout::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    String unused(" ");
    // The string carries no data but has a place in the stored format, so it must be streamed here
    // in both directions.
    store << unused;
    StreamBuffer(store, margins);
    StreamBuffer(store, lines);
    StreamBuffer(store, comments);
    if (store.IsRestoring()) {
        // The accessors index the buffers by record; a damaged container must
        // not leave them holding partial records or unpaired margins.
        const bool whole = lines.len() % sizeof(std::uint32_t) == 0 && comments.len() % sizeof(COMMENT) == 0 &&
                           margins.len() == 2 * lines.len();
        // A margin pair takes 8 bytes and its line number 4, so three changes give 24 and 12
        // bytes. The factor of two therefore also ensures whole margin records.
        if (!whole) store.Fail("file layout with partial records");
    } else if (!store.IsStoring() && !DoDebug()) {
        _Zv_ASSERT(kAssertPath, 218);
    }
}

// ---------------------------------------------------------------- TextEntry

TextEntry::~TextEntry() { delete fileLayout; }

void TextEntry::Commit() {
    if (fileLayout) fileLayout->Commit();
}

void TextEntry::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    store.Owned(fileLayout);
    // Users of an entry, such as Layout::Dump, dereference its file layout without a test.
    if (store.IsRestoring() && !fileLayout) store.Fail("text entry without file layout");
}

// ---------------------------------------------------------------- Layout

FileLayout* Layout::operator[](int i) {
    if (i < 0) return nullptr;
    // On an empty list, index 2 creates entries 0, 1 and 2. The first goes into `head`, each later
    // one behind its predecessor; list and index must grow together, since the index supplies the
    // tail.
    while (int(byFile_.size()) <= i) {
        TextEntry* added = new TextEntry;
        (byFile_.empty() ? head : byFile_.back()->next) = added;
        byFile_.push_back(added);
    }
    return byFile_[std::size_t(i)]->fileLayout;
}

void Layout::Serialize(ObjectStore& store) {
    // Restoring frees the entries first: the index never outlives them.
    if (store.IsRestoring()) byFile_.clear();
    PArray<TextEntry>::Serialize(store);
    if (store.IsRestoring())
        for (TextEntry* e = head; e; e = e->next) byFile_.push_back(e);
}

void Layout::Commit() {
    for (TextEntry* e = head; e; e = e->next) e->Commit();
}

void Layout::Dump() const {
    int i = 0;
    // Entry i pairs with file i of the table; the walk ends with the shorter of the two.
    for (const TextEntry* e = head; e && i < FileTable->Count(); e = e->next, ++i) {
        const String fileName = CSplitedSpec((*FileTable)[i].GetName(), '/').NameExt();
        if (!fileName.isEmpty()) e->fileLayout->Dump(fileName + ".layout.dmp");
    }
}

// ---------------------------------------------------------------- TextLayout

TextLayout::~TextLayout() {
    delete pool;
    delete macroTree;
}

TextLayout& TextLayout::ChangeMargins(unsigned left, unsigned right, unsigned line, int file) {
    if (FileLayout* f = files[file]) f->ChangeMargins(left, right, line);
    return *this;
}

TextLayout& TextLayout::AddComment(const FileCoordinate& start, const FileCoordinate& stop) {
    // Comments come in runs from one file: keep its layout at hand rather
    // than walking the list for every comment.
    const int file = start.File();
    // The kept pointer survives later additions: entries are allocated singly, and growth of the
    // index moves only pointers to them. A null pointer forces a lookup at the start and after a
    // restore.
    if (file != lastCommentFile || !lastCommentLayout) {
        lastCommentLayout = files[file];
        lastCommentFile = file;
    }
    lastCommentLayout->AddComment(start, stop);
    commentAdded = true;
    return *this;
}

TextLayout& TextLayout::TouchComment() {
    // Only the first touch after an added comment reaches the record; later ones stop at the flag.
    if (commentAdded && lastCommentLayout) lastCommentLayout->TouchComment();
    commentAdded = false;
    return *this;
}

void TextLayout::SetPool(SourcePool* p) {
    // Setting the same pool again must not free it.
    if (p != pool) delete pool;
    pool = p;
}

void TextLayout::SetMacroTree(MacroTreeInfo* tree) {
    if (tree != macroTree) delete macroTree;
    macroTree = tree;
}

void TextLayout::Serialize(ObjectStore& store) {
    // Trimming comes first, before the buffers are written.
    if (store.IsStoring()) Commit();
    Persistent::Serialize(store);
    if (store.IsRestoring()) {
        delete pool;
        pool = nullptr;
        delete macroTree;
        macroTree = nullptr;
        // The kept comment layout belongs to the entries about to be replaced, so it is forgotten
        // before `files` is restored.
        lastCommentFile = -1;
        lastCommentLayout = nullptr;
        commentAdded = false;
    }
    store << files;
    store.Owned(pool);
    if (store.IsStoring()) {
        // The trace is written in place, without a null marker. A missing one is stored as an
        // empty trace, so a restored layout always has a trace object, whereas its pool may be
        // null.
        MacroTreeInfo empty;
        (macroTree ? *macroTree : empty).Serialize(store);
    } else if (store.IsRestoring()) {
        macroTree = new MacroTreeInfo;
        macroTree->Serialize(store);
    }
}

// ---------------------------------------------------------------- factories

Persistent* CreateFileLayout(ObjectStore& store) { return new FileLayout(store); }
// The restoring constructor leaves the file layout null, unlike the default one, which allocates
// it; Serialize supplies it.
Persistent* CreateTextEntry(ObjectStore& store) { return new TextEntry(store); }
Persistent* CreateLayout(ObjectStore& store) { return new Layout(store); }
Persistent* CreateTextLayout(ObjectStore& store) { return new TextLayout(store); }
