#pragma once
// MultiFileText: regenerates a program into one output file per source file.
// The program's own text goes to the main output; the text of an include
// file goes to an output of its own, and where the include stood in the
// including file a "%INCLUDE" statement names the new file. Each output file
// is written by a layout-keeping writer when an original-text reader is
// given, else by the plain writer, and gets a line in the component list.
//
// Output names stay inside the project folder (a name that would leave it,
// as "../PLIINCLUDE/" beside an output at the project's top does, is refused
// and ends the generation).
#include "VAZ/Generation/FileText.h"
#include "VAZ/Generation/GenTree.h"
#include "VAZ/Generation/InputReader.h"
#include "VAZ/Generation/MemberOrder.h"
#include "VAZ/Generation/SmartOutText.h"

#include <map>
#include <memory>
#include <vector>

class CNode;
class SourcePool;

// An output file that could not be opened: ends the generation run.
struct OutputNotOpened {
    String name;
};

class VAZ_API MultiFileText final : public SmartOut {
public:
    MultiFileText(const String& name, SourcePool* pool, FCComparator* comparator, InputReader* reader);
    MultiFileText(const MultiFileText&) = delete;
    MultiFileText& operator=(const MultiFileText&) = delete;
    ~MultiFileText();

    void Out(const String& text, lex& token) override;
    void Out(const String& text) override;
    void Out(lex& token) override;
    void Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) override;
    void End() override;
    void Drop() override;
    void Back() override;
    bool Open() override;
    bool Append() override;
    bool Close() override;
    void ForceNewLine() override;
    void SetCurrentOffset(int column) override;
    void OutString(const String& text) override;
    // Untouched statements, parts and procedure headers are copied by the
    // layout-keeping writer of their file, as the single-file writer copies
    // them: one copy road for every writer that keeps the layout.
    bool CopySource(const FileCoordinate& start, const FileCoordinate& stop) override;
    bool CopySourcePart(const FileCoordinate& start, const FileCoordinate& stop) override;
    bool CopySourceHeader(const FileCoordinate& start, const FileCoordinate& stop) override;
    bool SpellsAt(const FileCoordinate& at, std::u16string_view word) override;

    // Opens the output of one source file; returns its bare name (no folder,
    // no extension), the name the %INCLUDE statement uses.
    String OpenFile(int index);
    // Makes the file of a source file number current, opening it (and the
    // files that include it) on the way.
    void SwitchToFile(int file);

    // For writers that drive the per-file outputs themselves: whether a
    // file's output is open, its layout-keeping writer (null when it has
    // none) and making it current without writing anything.
    bool IsOpened(int index) const { return index >= 0 && index < fileCount_ && opened_[std::size_t(index)]; }
    SmartOutText* LayoutWriter(int index) const {
        return index >= 0 && index < fileCount_ ? writers_[std::size_t(index)].layout.get() : nullptr;
    }
    void SelectFile(int index) {
        if (IsOpened(index)) current_ = index;
    }
    // Such a writer copies the %INCLUDE of a member it does not open: no
    // member is opened for it where the text passes its %INCLUDE.
    void LeaveMembersToCaller() { membersByCaller_ = true; }

    // Keeping the %INCLUDE statements, the members a rules run changed are
    // written all the same: each beside the output under its own name, which
    // the kept statement finds there first. Called before the first text.
    void WriteChangedMembers(const CNode* program);
    // A member included again whose text comes out as at its first
    // inclusion is written once: its %INCLUDE names the first's file, as the
    // source named the member. The caller knows that nothing in the program
    // steers what a member yields (no %-statement but %INCLUDE and listing
    // control), so two inclusions of one file are preprocessed alike; a
    // rules run that changed either (or a member below it) still gets a
    // file of its own ("_0"). Called after WriteChangedMembers, before the
    // first text.
    void ShareRepeatedMembers() { shareRepeats_ = true; }

    // The output name chosen for a file (empty until it is opened).
    const String& OutputName(int index) const { return outputNames_[std::size_t(index)]; }

private:
    struct Writer {
        std::unique_ptr<SmartOutText> layout;
        std::unique_ptr<FileText> plain;
        OutText* out = nullptr;
    };
    // A member whose %INCLUDE is kept and whose text is not written.
    bool Kept(int file) const;
    // A member whose text is not written: kept, or written by its first
    // inclusion.
    bool Unwritten(int file) const;
    // The earlier inclusion of the same member whose output `file` can
    // share (ShareRepeatedMembers), or -1.
    int InclusionAlike(int file) const;
    bool Suppressed() const;
    using CopyRoad = bool (OutText::*)(const FileCoordinate&, const FileCoordinate&);
    bool CopyInItsFile(const FileCoordinate& start, const FileCoordinate& stop, CopyRoad copy);
    OutText* Current() const;
    // The file that includes `file` (0 for the main file itself).
    static int ParentOf(int file);
    // The files one include statement brings in (`%INCLUDE MA, MB;`), in
    // the order it names them: every file whose include starts where
    // `file`'s does.
    std::vector<int> StatementMembers(int file) const;
    // Writes the include statement of `members` (their output names beside
    // them) into the output of `parent`, once for the whole list.
    void WriteInclude(int parent, const std::vector<int>& members, const std::vector<String>& names);
    // Members of the file of `at` whose %INCLUDE lies before it, that were
    // never opened and hold comments only (no statement of theirs reaches
    // the writer) are opened there, their %INCLUDE written and their text
    // with it.
    void OpenMembersBefore(const FileCoordinate& at);
    // The output name of an include file that is written as a file of its own.
    String MemberOutput(const String& source);

    std::vector<int> beginStack_{0};
    bool append_ = false;
    std::vector<Writer> writers_;
    std::vector<bool> opened_;
    std::vector<bool> changedMembers_;
    std::vector<bool> changedWithin_;  // the run changed the file or a member below it
    std::vector<int> sharedWith_;      // the inclusion whose output a file shares, or -1
    std::map<String, int> firstWritten_;  // source file name: its first inclusion written unchanged
    bool shareRepeats_ = false;
    std::vector<String> outputNames_;
    std::vector<String> includeNames_;  // the name each member's %INCLUDE gives
    MemberOrder memberOrder_;
    bool openingMembers_ = false;
    bool membersByCaller_ = false;
    TextFile cmpFile_;
    String name_;
    std::map<String, int> nameCount_;
    String path_;
    String baseName_;
    int current_ = 0;
    int fileCount_;
    InputReader* reader_;
    SourcePool* pool_;
};
