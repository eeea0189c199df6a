#pragma once
// Moving whole lines of a COBOL source or copybook into a copybook of their
// own (or of an MFS source into an MFS source): the lines go to a new file
// under the workspace's source folder, the file is registered as an object
// and linked into the current project, and a COPY statement takes the
// lines' place. The source records that it derives the copybook at its next
// save.
#include "controls/codeeditor/Export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class EditorControl;
struct PaneRange;

// What differs between the two kinds of extraction.
struct ExtractionKind {
    const char* sourceTypes[2];  // the edited object's types (upper-case)
    const char* newType;         // the new object's entity type
    const char* folder;          // below the workspace folder
    const char* extension;       // added to a name without one
    int statementIndent;         // blanks before "COPY"
    const char* statementEnd;    // after the base name
    const char* scopeRelation;   // links the project to the new object
    bool derived;                // the source records that it derives it
};

// The kind that extracts from an edited object of `type`; null for a type
// without one (PL/I sources among them).
ZVCODEEDITOR_API const ExtractionKind* ExtractionKindOf(const QString& type);

// The names made of the user's answer (all upper-case): the full name (the
// answer with its extension), the object name (the full name with its
// first " OF " joined as "_OF_": the file and object), and the base name
// (the answer up to its first "."; it stands in the COPY statement).
struct ExtractionNames {
    QString fullName, objectName, baseName;
};
// Nullopt when the base name is empty (an answer starting with ".").
ZVCODEEDITOR_API std::optional<ExtractionNames> ExtractionNamesOf(const QString& answer, const QString& extension);
// True when an object name holds a character a copybook name cannot.
ZVCODEEDITOR_API bool HasRefusedNameCharacter(const QString& objectName);
// The statement that replaces the lines (no line break of its own).
ZVCODEEDITOR_API QString CopyStatement(const ExtractionKind& kind, const QString& baseName);
// A selection widened to the whole lines it touches: from column 0 of its
// first line to the end of its last, a last line touched only at column 0
// left out. Nullopt when no line remains.
ZVCODEEDITOR_API std::optional<PaneRange> WholeLines(const PaneRange& selection,
                                                     const std::function<int(int)>& lineLength);

// The extraction run by the editor's command, and the derived-copybook
// links made at the next save.
class ZVCODEEDITOR_API Extraction {
public:
    explicit Extraction(EditorControl& control) : control_(control) {}
    // The Extract command: runs the kind of the edited object's type; true
    // when the lines were moved.
    bool Run();
    // After a save: links the edited source to every copybook extracted
    // since the previous save, in order, and forgets them.
    void LinkDerivedCopybook();
    const QStringList& PendingCopybooks() const { return colDerivedCopybooks_; }

private:
    bool Extract(const ExtractionKind& kind);
    QString AskName() const;

    EditorControl& control_;
    QStringList colDerivedCopybooks_;
};
