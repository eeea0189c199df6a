/*
 * Shows repository objects in two views: a tree that loads its nodes on demand and a flat list of
 * given ids. In the tree a placeholder child makes a node expandable; expanding it or searching a
 * path through it calls Populate, which swaps the placeholder for the real children and sets
 * kLoadedRole so that this happens once. Item roles carry the node sort, object id and type, and
 * the handlers work from these. Both views keep the ObjectModel pointer they are given until
 * Release, which drops it together with the items.
 */
#include "guikit/RepositoryBrowser.h"

#include "guikit/ObjectList.h"
#include "repository/ObjectModel.h"
#include "workspace/QtText.h"

#include <QApplication>
#include <QDrag>
#include <QHash>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QHeaderView>
#include <QStyle>
#include <QToolTip>

#include <set>
#include <unordered_map>

using namespace browser;

namespace browser {
// A missing or empty status counts as "0", not verified. A value other than "0", "1" and "3" means
// errors, so "2" and an unexpected text both end there.
Verification VerificationOf(const ObjectModel& repository, const std::string& id) {
    auto status = repository.Attribute(id, "ParseStatus");
    if (!status || status->empty() || *status == "0")
        return Verification::Unverified;
    if (*status == "1")
        return Verification::Verified;
    if (*status == "3")
        return Verification::Relaxed;
    return Verification::Errors;
}

QString VerificationText(Verification verification) {
    switch (verification) {
    case Verification::Unverified: return QStringLiteral("Not verified");
    case Verification::Verified: return QStringLiteral("Verified");
    case Verification::Relaxed: return QStringLiteral("Verified - relaxed parser");
    case Verification::Errors: return QStringLiteral("Verified - errors");
    }
    return {};
}
}  // namespace browser

namespace {
QIcon StandardIcon(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

// A type without a source attribute has nothing to verify, so it gets the plain file icon and its
// status is not read. An unknown type (null) is treated the same way.
QIcon ObjectIcon(const ObjectModel& repository, const ModelEntityType* type, const std::string& id) {
    if (!type || type->sourceAttribute.empty())
        return StandardIcon(QStyle::SP_FileIcon);
    switch (VerificationOf(repository, id)) {
    case Verification::Unverified: return StandardIcon(QStyle::SP_FileIcon);
    case Verification::Verified: return StandardIcon(QStyle::SP_DialogApplyButton);
    // The same marks as the activity log's verify lines: relaxed a warning,
    // errors an error.
    case Verification::Relaxed: return StandardIcon(QStyle::SP_MessageBoxWarning);
    case Verification::Errors: return StandardIcon(QStyle::SP_MessageBoxCritical);
    }
    return {};
}

std::string Std(const QString& s) { return s.toStdString(); }

// Captions hold "/" ("PL/I Program"): paths are joined with a tab.
const QChar kPathSeparator = QLatin1Char('\t');

int SortOf(const QStandardItem* item) { return item->data(kSortRole).toInt(); }

// Selects the object children of every entity type node that `keep` accepts.
template <class Keep>
void SelectTypeChildren(RepositoryTree& tree, const Keep& keep) {
    QItemSelection selection;
    QStandardItem* root = tree.Items().invisibleRootItem()->child(0);
    if (!root)
        return;
    // Nodes never opened hold just a placeholder, so the root and each type node are loaded first.
    // This makes items for all the listed objects, but only type nodes are searched, not the
    // relations further down.
    tree.Populate(root);
    for (int t = 0; t < root->rowCount(); ++t) {
        QStandardItem* typeNode = root->child(t);
        tree.Populate(typeNode);
        for (int o = 0; o < typeNode->rowCount(); ++o) {
            QStandardItem* objectNode = typeNode->child(o);
            if (SortOf(objectNode) == kObject && keep(Std(objectNode->data(kObjectIdRole).toString())))
                selection.select(objectNode->index(), objectNode->index());
        }
    }
    // The selection is gathered first and applied in one call, so the views and listeners see one
    // change and not one per object. It replaces what was selected before.
    tree.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
}  // namespace

namespace {

// A long name is cut in its middle, so that its end, which tells the names
// of one folder apart, stays in view; the whole name is its tooltip.
class WholeNameTips final : public QObject {
public:
    // The view is the QObject parent and deletes the filter, which is why the constructors below
    // can drop the pointer. Tooltip events arrive at the viewport, so the filter sits there, and
    // the event's position is already in the coordinates that indexAt expects.
    explicit WholeNameTips(QTreeView& view) : QObject(&view), view_(view) {
        view.setTextElideMode(Qt::ElideMiddle);
        view.viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_.indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        // Beside the rows the index is invalid and its text empty; the event then goes on to the
        // view.
        if (text.isEmpty()) return false;
        QToolTip::showText(help->globalPos(), text, view_.viewport(), view_.visualRect(index));
        return true;
    }

private:
    QTreeView& view_;
};

}  // namespace

RepositoryTree::RepositoryTree(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("ZvBrowser"));
    new WholeNameTips(*this);
    setModel(&model_);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setUniformRowHeights(true);
    // Fires for expansions by code as well as by the user, so a node that opens gets its children
    // either way.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { Populate(model_.itemFromIndex(index)); });
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.data(kSortRole).toInt() == kObject)
            emit objectActivated(index.data(kObjectIdRole).toString());
    });
}

// The id depends on the sort: the scope for the root, the object itself for an object node, and
// the object it starts from for a relation node. The node starts as not loaded, and the caller
// must append it to a parent, which then owns it.
QStandardItem* RepositoryTree::NewNode(const QString& caption, NodeSort sort, const QString& id, const QString& type) {
    auto* item = new QStandardItem(caption);
    item->setData(int(sort), kSortRole);
    item->setData(id, kObjectIdRole);
    item->setData(type, kTypeRole);
    item->setData(false, kLoadedRole);
    item->setEditable(false);
    return item;
}

// Needs repository_ to be set. The placeholder is added without asking whether the object has
// relations, so an object without any shows an expander until it is first opened.
QStandardItem* RepositoryTree::NewObjectNode(const std::string& id, const std::string& type, const std::string& name) {
    QStandardItem* item = NewNode(Text(name), kObject, Text(id), Text(type));
    item->setIcon(ObjectIcon(*repository_, repository_->Model().Entity(type), id));
    AddPlaceholder(item);
    return item;
}

// Populate falls through to its default branch for this sort, and the row cannot be selected, so
// it never takes part in a command.
void RepositoryTree::AddPlaceholder(QStandardItem* item) {
    auto* placeholder = new QStandardItem;
    placeholder->setData(int(kPlaceholder), kSortRole);
    placeholder->setEditable(false);
    placeholder->setSelectable(false);
    item->appendRow(placeholder);
}

// Starts over with a new repository, or leaves the tree empty when it is null. Pointers and
// indexes taken from the tree earlier are invalid afterwards. An empty scope stands for the whole
// repository, and the root then carries no type.
void RepositoryTree::Reset(ObjectModel* repository, const QString& scopeId, const QString& rootCaption) {
    model_.clear();
    repository_ = repository;
    scopeId_ = scopeId;
    if (!repository_)
        return;
    QStandardItem* root = NewNode(rootCaption, kRoot, scopeId, scopeId.isEmpty() ? QString() : QStringLiteral("FOLDER"));
    root->setIcon(StandardIcon(QStyle::SP_DirHomeIcon));
    model_.appendRow(root);
    // Loaded before it is expanded, so the expanded handler finds kLoadedRole set and does nothing
    // more.
    PopulateRoot(root);
    expand(root->index());
}

void RepositoryTree::Release() {
    model_.clear();
    repository_ = nullptr;
    scopeId_.clear();
}

// Can be called at any time: a null item, a tree without a repository and a node already loaded
// are all left alone. Each of the functions below removes the placeholder, adds the children and
// sets kLoadedRole, even when there are no children to add.
void RepositoryTree::Populate(QStandardItem* item) {
    if (!item || !repository_ || item->data(kLoadedRole).toBool())
        return;
    switch (SortOf(item)) {
    case kRoot: PopulateRoot(item); break;
    case kEntityType: PopulateType(item); break;
    case kObject: PopulateObject(item); break;
    case kRelation: PopulateRelation(item); break;
    default: break;
    }
}

void RepositoryTree::PopulateRoot(QStandardItem* root) {
    root->removeRows(0, root->rowCount());
    const RepositoryModel& model = repository_->Model();
    for (const std::string& typeName : model.EntityOrder()) {
        // A type is listed when it has kSeed and at least one object in the scope. The query only
        // tells whether there are objects; their nodes are made by PopulateType when the type is
        // opened.
        const ModelEntityType* type = model.Entity(typeName);
        if (!type->Has(kSeed) || repository_->ObjectsOfType(typeName, Std(scopeId_)).empty())
            continue;
        QStandardItem* node = NewNode(Text(type->caption.empty() ? typeName : type->caption), kEntityType, {}, Text(typeName));
        node->setIcon(StandardIcon(QStyle::SP_DirIcon));
        AddPlaceholder(node);
        root->appendRow(node);
    }
    root->setData(true, kLoadedRole);
}

void RepositoryTree::PopulateType(QStandardItem* typeNode) {
    typeNode->removeRows(0, typeNode->rowCount());
    const std::string type = Std(typeNode->data(kTypeRole).toString());
    for (const ObjectRef& object : repository_->ObjectsOfType(type, Std(scopeId_)))
        typeNode->appendRow(NewObjectNode(object.id, object.type, object.name));
    typeNode->setData(true, kLoadedRole);
}

void RepositoryTree::PopulateObject(QStandardItem* objectNode) {
    objectNode->removeRows(0, objectNode->rowCount());
    const std::string id = Std(objectNode->data(kObjectIdRole).toString());
    const std::string type = ObjectModel::TypeOfId(id);
    // A relation node per far end the object reaches, named by that end
    // (one node gathers every relation with that end name); membership is
    // the tree's own structure and is left out.
    std::set<std::string> roles;
    for (const auto& [name, relation] : repository_->Model().Relations()) {
        if (name == "BelongsTo")
            continue;
        // Each relation is tried from both ends, so one that joins a type to itself can give two
        // nodes, one per role.
        for (const auto& [near, far] : {std::pair{relation.from, relation.to}, std::pair{relation.to, relation.from}}) {
            // The order of the tests matters. The type comes first, so that only roles this object
            // can reach enter the set; the role is entered before the query, so a name that gave
            // nothing is not asked for again.
            if (near.type != type || !roles.insert(far.role).second || repository_->Related(id, far.role).empty())
                continue;
            QStandardItem* node = NewNode(Text(far.role), kRelation, objectNode->data(kObjectIdRole).toString(), {});
            node->setData(Text(far.role), kPathRole);
            node->setIcon(StandardIcon(QStyle::SP_ArrowRight));
            AddPlaceholder(node);
            objectNode->appendRow(node);
        }
    }
    objectNode->setData(true, kLoadedRole);
}

// The children are full object nodes with placeholders of their own. Relations may lead from A to
// B and back to A, so the tree has no fixed depth; loading one level per expansion keeps that
// finite.
void RepositoryTree::PopulateRelation(QStandardItem* relationNode) {
    relationNode->removeRows(0, relationNode->rowCount());
    const std::string from = Std(relationNode->data(kObjectIdRole).toString());
    for (const ObjectRef& object : repository_->Related(from, Std(relationNode->data(kPathRole).toString())))
        relationNode->appendRow(NewObjectNode(object.id, object.type, object.name));
    relationNode->setData(true, kLoadedRole);
}

// Goes down one caption at a time and loads each node before looking among its children, so it
// also finds nodes that were never opened. The last node is returned without being loaded. Among
// equal captions the first wins; an empty list or a missing caption gives null.
QStandardItem* RepositoryTree::FindPath(const QStringList& captions) {
    QStandardItem* parent = model_.invisibleRootItem();
    QStandardItem* found = nullptr;
    for (const QString& caption : captions) {
        if (found) {
            Populate(found);
            parent = found;
        }
        found = nullptr;
        for (int row = 0; row < parent->rowCount() && !found; ++row)
            if (parent->child(row)->text() == caption)
                found = parent->child(row);
        if (!found)
            return nullptr;
    }
    return found;
}

// Climbs to the root and puts each caption in front, which gives the root-first order that
// FindPath takes.
QStringList RepositoryTree::PathOf(const QModelIndex& index) const {
    QStringList path;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        path.prepend(i.data().toString());
    return path;
}

QList<QStringList> RepositoryTree::SelectedPaths() const {
    QList<QStringList> paths;
    for (const QModelIndex& index : selectionModel()->selectedRows()) paths << PathOf(index);
    return paths;
}

// Adds to the present selection and does not clear it. Paths whose nodes are gone are skipped.
void RepositoryTree::RestoreSelection(const QList<QStringList>& paths) {
    // Thousands of siblings may be selected (a verify of a whole type): each
    // parent's children are looked up by caption once, not once a path.
    std::unordered_map<QStandardItem*, QHash<QString, QStandardItem*>> childrenOf;
    QItemSelection selection;
    for (const QStringList& path : paths) {
        if (path.isEmpty()) continue;
        // A path of one caption is the root node itself. Its parent is the invisible root, which
        // FindPath cannot return, since it gives null for an empty list.
        QStandardItem* parent = path.size() == 1 ? model_.invisibleRootItem() : FindPath(path.mid(0, path.size() - 1));
        if (!parent) continue;
        auto [entry, fresh] = childrenOf.try_emplace(parent);
        QHash<QString, QStandardItem*>& children = entry->second;
        if (fresh) {
            if (parent != model_.invisibleRootItem()) Populate(parent);
            // Backwards: of two same captions the first wins, as FindPath's.
            for (int row = parent->rowCount() - 1; row >= 0; --row) children.insert(parent->child(row)->text(), parent->child(row));
        }
        if (QStandardItem* item = children.value(path.back())) selection.select(item->index(), item->index());
    }
    if (!selection.isEmpty()) selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void RepositoryTree::SelectObjects(Verification verification) {
    // repository_ is read only for object nodes, and the tree has none while it is null.
    SelectTypeChildren(*this, [&](const std::string& id) { return VerificationOf(*repository_, id) == verification; });
    // Sent in addition to the one from selectionChanged, so listeners hear of the command even
    // when the selection came out the same.
    emit selectionChangedByUser();
}

void RepositoryTree::SelectAllObjects() {
    SelectTypeChildren(*this, [](const std::string&) { return true; });
    emit selectionChangedByUser();
}

// Goes down only through expanded nodes, so an open node below a closed one is not recorded. A
// parent is listed before its children, and RestoreExpanded thus opens from the outside in.
void RepositoryTree::CollectExpanded(const QModelIndex& parent, QStringList& paths) const {
    for (int row = 0; row < model_.rowCount(parent); ++row) {
        QModelIndex child = model_.index(row, 0, parent);
        if (isExpanded(child)) {
            paths.append(PathOf(child).join(kPathSeparator));
            CollectExpanded(child, paths);
        }
    }
}

QStringList RepositoryTree::ExpandedPaths() const {
    QStringList paths;
    CollectExpanded({}, paths);
    return paths;
}

void RepositoryTree::RestoreExpanded(const QStringList& paths) {
    for (const QString& path : paths)
        if (QStandardItem* item = FindPath(path.split(kPathSeparator)))
            ExpandDeferred(item->index());
}

void RepositoryTree::ExpandDeferred(const QModelIndex& index) {
    if (isExpanded(index))
        return;
    // With a layout pending, QTreeView just notes the expansion and emits expanded, which still
    // loads the node. Restoring many paths then costs one layout instead of one for each.
    scheduleDelayedItemsLayout();
    expand(index);
}

void RepositoryTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    emit currentNodeChanged(current);
}

// Also runs for changes made by code, such as RestoreSelection, so the signal is no proof of a
// user's action.
void RepositoryTree::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    emit selectionChangedByUser();
}

// The same object can be selected under its type and again under a relation, so each id is taken
// once. Type, relation and root nodes are passed over.
QStringList RepositoryTree::SelectedIdsForDrag() const {
    QStringList ids;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (index.data(kSortRole).toInt() == kObject && !ids.contains(index.data(kObjectIdRole).toString()))
            ids.append(index.data(kObjectIdRole).toString());
    return ids;
}

void RepositoryTree::startDrag(Qt::DropActions actions) {
    QStringList ids = SelectedIdsForDrag();
    if (ids.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(ObjectListMimeData(MakeObjectList({}, ids)));
    // Only copy and link are offered, so a drop target cannot ask for a move, after which the view
    // would be expected to remove the rows.
    drag->exec(actions & (Qt::CopyAction | Qt::LinkAction));
}

namespace {
// The local files an outside drop carries (none for our own object lists).
QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || data->hasFormat(QString::fromLatin1(kObjectListMimeType)))
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}
}  // namespace

// The ids after the separator of an object list, when this tree takes them:
// only a project's tree includes objects.
QStringList RepositoryTree::DroppedObjects(const QMimeData* data) const {
    if (!data || !repository_ || scopeId_.isEmpty() || !data->hasFormat(QString::fromLatin1(kObjectListMimeType)))
        return {};
    const QStringList entries =
        ReadObjectList(*data, [this](const QString& id) { return repository_->Object(Std(id)).has_value(); });
    // For entries A, separator, B, C the result is B, C. A missing separator is tested by itself,
    // because mid(0) would return the whole list.
    const qsizetype separator = entries.indexOf(kObjectListSeparator);
    return separator < 0 ? QStringList() : entries.mid(separator + 1);
}

void RepositoryTree::dragEnterEvent(QDragEnterEvent* event) {
    // Data this tree takes is accepted here without asking QTreeView, which judges a drag by what
    // its model supports. Everything else is left to the base class.
    if (!repository_ || (DroppedFiles(event->mimeData()).isEmpty() && DroppedObjects(event->mimeData()).isEmpty()))
        return QTreeView::dragEnterEvent(event);
    event->acceptProposedAction();
}

void RepositoryTree::dragMoveEvent(QDragMoveEvent* event) {
    // The same test as on entering, since the base class would otherwise judge the drag again at
    // each move.
    if (!repository_ || (DroppedFiles(event->mimeData()).isEmpty() && DroppedObjects(event->mimeData()).isEmpty()))
        return QTreeView::dragMoveEvent(event);
    event->acceptProposedAction();
}

void RepositoryTree::dropEvent(QDropEvent* event) {
    // Objects are tried before files. A drop beside the rows still counts and passes an invalid
    // index as its target.
    if (const QStringList objects = DroppedObjects(event->mimeData()); !objects.isEmpty()) {
        event->acceptProposedAction();
        emit objectsDropped(objects, indexAt(event->position().toPoint()).siblingAtColumn(0));
        return;
    }
    // Unlike objects, files are taken without a scope as well; an open repository is enough.
    QStringList files = repository_ ? DroppedFiles(event->mimeData()) : QStringList();
    if (files.isEmpty())
        return QTreeView::dropEvent(event);
    event->acceptProposedAction();
    emit filesDropped(files);
}

void RepositoryTree::keyPressEvent(QKeyEvent* event) {
    // QTreeView expands everything below the current item on "*". Here each expansion loads
    // further nodes and relations can lead in circles, so the key is refused and passed on to the
    // parent widget.
    if (event->key() == Qt::Key_Asterisk) {
        event->ignore();
        return;
    }
    QTreeView::keyPressEvent(event);
}

RepositoryList::RepositoryList(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("ZvBrowserLst"));
    new WholeNameTips(*this);
    setModel(&model_);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // The roles are set on the name item alone, so a click in the Type or State column is
        // first led back to column 0.
        emit objectActivated(index.siblingAtColumn(0).data(kObjectIdRole).toString());
    });
}

void RepositoryList::Show(ObjectModel* repository, const std::vector<std::string>& objectIds) {
    model_.clear();
    // clear() removes the header labels too, so they are set anew on each call, and an empty list
    // still shows its columns.
    model_.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("State")});
    repository_ = repository;
    if (!repository_)
        return;
    for (const std::string& id : objectIds) {
        auto object = repository_->Object(id);
        // An id the repository does not know gives no row, so there may be fewer rows than ids.
        if (!object)
            continue;
        // May be null for a type the model lacks: the row then shows the raw type name and an
        // empty state.
        const ModelEntityType* type = repository_->Model().Entity(object->type);
        auto* name = new QStandardItem(ObjectIcon(*repository_, type, id), Text(object->name));
        name->setData(Text(id), kObjectIdRole);
        name->setData(Text(object->type), kTypeRole);
        name->setData(int(kObject), kSortRole);
        auto* typeItem = new QStandardItem(Text(type && !type->caption.empty() ? type->caption : object->type));
        auto* state = new QStandardItem(type && !type->sourceAttribute.empty()
                                            ? VerificationText(VerificationOf(*repository_, id))
                                            : QString());
        model_.appendRow({name, typeItem, state});
    }
    // Done after the rows are in, since the widths are taken from the contents.
    header()->resizeSections(QHeaderView::ResizeToContents);
}

// The rows go together with the pointer, because SelectObjects reads the repository for each row
// it finds.
void RepositoryList::Release() {
    model_.clear();
    repository_ = nullptr;
}

void RepositoryList::SelectObjects(Verification verification) {
    QItemSelection selection;
    for (int row = 0; row < model_.rowCount(); ++row) {
        QModelIndex index = model_.index(row, 0);
        if (VerificationOf(*repository_, Std(index.data(kObjectIdRole).toString())) == verification)
            selection.select(index, index);
    }
    // Only column 0 was gathered; the Rows flag widens each entry to the whole row.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit selectionChangedByUser();
}

void RepositoryList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // Listeners get the name column whichever cell is current, as that is where the object id is
    // kept.
    emit currentNodeChanged(current.siblingAtColumn(0));
}

void RepositoryList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    emit selectionChangedByUser();
}
