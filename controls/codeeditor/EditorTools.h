#pragma once
// The editor's tools around the text: copybook extraction, expansion, and
// the watch on the edited source that asks to reload it when it changes on
// disk ("file:" and "errfile:" resources).
#include "controls/codeeditor/Expansion.h"
#include "controls/codeeditor/Export.h"
#include "controls/codeeditor/Extraction.h"
#include "workspace/FileWatcher.h"

#include <QObject>
#include <QString>

class EditorControl;

// A resource of the file watcher, "KIND:NAME" split at its first ':'.
enum class ResourceKind { Ignored, SourceFile, ErrorFile };
struct ResourceEvent {
    ResourceKind kind = ResourceKind::Ignored;
    QString name;  // a full path ("file") or an object id ("errfile")
};
// Kinds other than exactly "file" and "errfile" are ignored.
ZVCODEEDITOR_API ResourceEvent ParseResource(const QString& resource);
// True when a changed file's path names the source at `fullPath`, blanks
// around either and letter case aside.
ZVCODEEDITOR_API bool SameSourcePath(const QString& changed, const QString& fullPath);

class ZVCODEEDITOR_API EditorTools final : public QObject {
    Q_OBJECT
public:
    explicit EditorTools(EditorControl& control);
    ~EditorTools() override;

    Extraction& GetExtraction() { return extraction_; }
    Expansion& GetExpansion() { return expansion_; }
    // Watches the edited object's source from now on (after each load).
    void WatchEditedSource();

private:
    EditorControl& control_;
    Extraction extraction_;
    Expansion expansion_;
    FileWatcher watcher_;
    QString watchedId_;
};
