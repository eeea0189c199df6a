#pragma once
// The repository browsers of the repository pane.
//
// RepositoryTree: the root (the current project, or the whole workspace),
// under it the entity types a user registers, under each type its objects in
// scope, under an object its relations, under a relation the related objects,
// and so on down. Everything below the root is loaded when first expanded.
// Each node carries its kind (sort), the object id and the entity type.
//
// RepositoryList: a flat list of objects (the search results), each with its
// type and verification state.
#include "guikit/Export.h"

#include <QStandardItemModel>
#include <QTreeView>

class ObjectModel;

namespace browser {
enum Role {
    kObjectIdRole = Qt::UserRole,  // "VAZ#3"; the project's id on a project root
    kTypeRole,                      // entity type name
    kSortRole,                      // NodeSort
    kLoadedRole,                    // the node's children are in the tree
    kPathRole,                      // a relation node: the relation or end name to follow
};
enum NodeSort { kRoot = 0, kEntityType = 1, kObject = 2, kRelation = 4, kPlaceholder = -1 };

// What the verify left on an object ("ParseStatus"): unset or 0 not
// verified, 1 clean, 2 with errors, 3 by the relaxed parser.
enum class Verification { Unverified, Verified, Relaxed, Errors };
GUIKIT_API Verification VerificationOf(const ObjectModel& repository, const std::string& id);
GUIKIT_API QString VerificationText(Verification verification);
}  // namespace browser

class GUIKIT_API RepositoryTree : public QTreeView {
    Q_OBJECT
public:
    explicit RepositoryTree(QWidget* parent = nullptr);

    // Shows the repository within a project (its id and caption) or, with an
    // empty id, the whole workspace.
    void Reset(ObjectModel* repository, const QString& scopeId, const QString& rootCaption);
    // The workspace goes away: the tree empties and forgets the repository.
    void Release();
    // "Project" or "Workspace".
    QString Scope() const { return scopeId_.isEmpty() ? QStringLiteral("Workspace") : QStringLiteral("Project"); }
    QStandardItemModel& Items() { return model_; }
    ObjectModel* Repository() const { return repository_; }

    // Loads a node's children when they are not there yet.
    void Populate(QStandardItem* item);
    // Expands a node (loading its children) and lays the view out once
    // later, so that expanding many nodes in a row costs no layout each.
    void ExpandDeferred(const QModelIndex& index);
    // The node reached by following captions from the root ("Bank", "PL/I
    // Program", "BANK01"), loading on the way; null when a step is missing.
    QStandardItem* FindPath(const QStringList& captions);
    QStringList PathOf(const QModelIndex& index) const;

    // Selections over the objects of the entity type nodes (loading them).
    void SelectObjects(browser::Verification verification);
    void SelectAllObjects();

    // Expanded nodes as caption paths (captions joined by tabs), for the layout.
    QStringList ExpandedPaths() const;
    void RestoreExpanded(const QStringList& paths);
    // The selected nodes as caption paths, and selected again (added to the
    // selection) in a tree rebuilt since.
    QList<QStringList> SelectedPaths() const;
    void RestoreSelection(const QList<QStringList>& paths);

signals:
    // A double click on an object node.
    void objectActivated(const QString& objectId);
    void currentNodeChanged(const QModelIndex& index);
    void selectionChangedByUser();
    // Local files or folders dropped from elsewhere, in order.
    void filesDropped(const QStringList& paths);
    // Repository objects (ids the repository knows) dropped on `node` (or
    // on no node); a tree over the whole workspace takes none.
    void objectsDropped(const QStringList& objectIds, const QModelIndex& node);

protected:
    // "*" is left out: the view's own recursive expansion would follow
    // relations back to the same objects without end.
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QStandardItem* NewNode(const QString& caption, browser::NodeSort sort, const QString& id, const QString& type);
    QStandardItem* NewObjectNode(const std::string& id, const std::string& type, const std::string& name);
    void AddPlaceholder(QStandardItem* item);
    void PopulateRoot(QStandardItem* root);
    void PopulateType(QStandardItem* typeNode);
    void PopulateObject(QStandardItem* objectNode);
    void PopulateRelation(QStandardItem* relationNode);
    QStringList SelectedIdsForDrag() const;
    QStringList DroppedObjects(const QMimeData* data) const;
    void CollectExpanded(const QModelIndex& parent, QStringList& paths) const;

    QStandardItemModel model_;
    ObjectModel* repository_ = nullptr;
    QString scopeId_;
};

class GUIKIT_API RepositoryList : public QTreeView {
    Q_OBJECT
public:
    explicit RepositoryList(QWidget* parent = nullptr);
    void Show(ObjectModel* repository, const std::vector<std::string>& objectIds);
    void Release();
    QStandardItemModel& Items() { return model_; }
    void SelectObjects(browser::Verification verification);

signals:
    void objectActivated(const QString& objectId);
    void currentNodeChanged(const QModelIndex& index);
    void selectionChangedByUser();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    QStandardItemModel model_;
    ObjectModel* repository_ = nullptr;
};
