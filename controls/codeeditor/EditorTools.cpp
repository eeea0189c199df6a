/*
 * Connects the copybook menu actions to their tools and turns file watcher notices into refreshes
 * of the editor. WatchEditedSource registers the edited object's source, the watcher's signal
 * reaches ResourceModified, and ParseResource tells a source path from an object id. Both kinds
 * can end in ReloadIfSourceChanged, which compares the file's size and date with the stored
 * stamps, so repeated notices for one change do nothing more.
 */
#include "controls/codeeditor/EditorTools.h"

#include "controls/codeeditor/EditorControl.h"
#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QFileInfo>

ResourceEvent ParseResource(const QString& resource) {
    const qsizetype colon = resource.indexOf(u':');
    if (colon < 0) return {};
    // Cutting at the first colon keeps later ones in the name: "file:C:/src/a.cbl" has its colon
    // at 4 and gives the name "C:/src/a.cbl". The kind must match in letter case too.
    const QStringView kind = QStringView(resource).left(colon);
    const QString name = resource.mid(colon + 1);
    if (kind == u"file") return {ResourceKind::SourceFile, name};
    if (kind == u"errfile") return {ResourceKind::ErrorFile, name};
    return {};
}

bool SameSourcePath(const QString& changed, const QString& fullPath) {
    // An empty full path means that no source is known, and it must not match even an empty
    // changed path.
    return !fullPath.isEmpty() && changed.trimmed().toUpper() == fullPath.trimmed().toUpper();
}

EditorTools::EditorTools(EditorControl& control) : control_(control), extraction_(control), expansion_(control) {
    EditMenu& menu = control_.Menu();
    connect(menu.mnuCopybookExtraction, &QAction::triggered, this, [this] { extraction_.Run(); });
    connect(menu.mnuCopybookExpansion, &QAction::triggered, this, [this] { expansion_.Run(); });
    connect(&watcher_, &FileWatcher::resourceModified, &control_, &EditorControl::ResourceModified);
}

EditorTools::~EditorTools() = default;

void EditorTools::WatchEditedSource() {
    const QString edited = control_.zvtEditedObjectID();
    const QString path = control_.FullSourcePath();
    if (edited == watchedId_) return;
    if (!watchedId_.isEmpty()) watcher_.Unwatch(watchedId_);
    // Cleared before the checks below, so an object without a path leaves nothing recorded and the
    // next call tries again.
    watchedId_.clear();
    if (edited.isEmpty() || path.isEmpty()) return;
    watcher_.Watch(edited, path);
    watchedId_ = edited;
}

void EditorControl::ResourceModified(const QString& resource) {
    const ResourceEvent event = ParseResource(resource);
    switch (event.kind) {
    case ResourceKind::SourceFile: {
        if (zvtEditedObjectID_.isEmpty() || szErrorSourceFile.isEmpty()) return;
        // The listed source, or the edited one while the list shows another.
        const auto listed = frontEnd_ ? frontEnd_->WorkspacePath(szErrorSourceFile.toStdString()) : std::nullopt;
        if ((listed && SameSourcePath(event.name, QString::fromStdString(*listed))) ||
            SameSourcePath(event.name, FullSourcePath()))
            ReloadIfSourceChanged(zvtEditedObjectID_);
        return;
    }
    case ResourceKind::ErrorFile:
        // Here the name is an object id, not a path. The object's error file and its source may
        // both be new, so both are checked.
        CheckErrorList2(event.name);
        ReloadIfSourceChanged(event.name);
        return;
    case ResourceKind::Ignored: return;
    }
}

void EditorControl::ReloadIfSourceChanged(const QString& objectId) {
    // Notices about other objects stop here, as does one that arrives while the control has no
    // process to reload into.
    if (zvtEditedObjectID_.isEmpty() || zvtEditedObjectID_ != objectId || !refProcess_) return;
    const QString relative = SourcePathOf(objectId);
    const auto full = relative.isEmpty() ? std::nullopt : frontEnd_->WorkspacePath(relative.toStdString());
    if (!full) return;
    const QFileInfo file(QString::fromStdString(*full));
    if (!file.exists()) return;
    // No stamps yet, or a save is running.
    if (szSourceSize.isEmpty() || szSourceDate.isEmpty()) return;
    const QString size = QString::number(file.size());
    const QString date = SourceStampDate(file);
    if (size == szSourceSize && date == szSourceDate) return;
    // Taken before the question: a declined change is not asked about again.
    szSourceSize = size;
    szSourceDate = date;
    // The question comes up only when there are unsaved edits; an unmodified text is reloaded
    // without asking.
    if (Modified() && editor::MessageBox(editor::Text(539, {QString::fromStdString(*full)}), {"&Yes", "&No"},
                                         DialogIcon::Question) != "&Yes")
        return;
    bKeepModified = false;
    InitControl(*refProcess_);
}
