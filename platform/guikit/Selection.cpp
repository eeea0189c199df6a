/*
 * Turns the selected rows of a repository tree or list into object ids and entity type names. The
 * rows are first sorted into display order, then read through their roles; a tree row also
 * branches on its node sort, since a type node or the root stands for many objects. Type nodes not
 * loaded yet are answered from the repository, so reading a selection leaves the tree as it was.
 * The object queries pass types through a filter, which ActionTypeFilter can build from method
 * ids.
 */
#include "guikit/Selection.h"

#include "guikit/RepositoryBrowser.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"

#include <QItemSelectionModel>

#include <algorithm>

using namespace browser;

namespace {
// Appends once, keeping the first place.
void AddOnce(QStringList& list, const QString& value) {
    if (!list.contains(value))
        list.append(value);
}

// The selected rows in the order the tree shows them.
QModelIndexList RowsInTreeOrder(const QAbstractItemView& view) {
    QModelIndexList rows = view.selectionModel()->selectedRows();
    // The selection model promises no display order, so each row is keyed by its row numbers from
    // the root down. Keys compare as vectors: a parent comes before its children, and 2 before 10,
    // as in {0}, {0,2}, {0,2,1}, {0,10}.
    auto position = [](QModelIndex index) {
        std::vector<int> rowsFromRoot;
        for (; index.isValid(); index = index.parent())
            rowsFromRoot.insert(rowsFromRoot.begin(), index.row());
        return rowsFromRoot;
    };
    std::sort(rows.begin(), rows.end(), [&](const QModelIndex& a, const QModelIndex& b) { return position(a) < position(b); });
    return rows;
}

// A type the model does not know counts as not composite.
bool IsComposite(const ObjectModel& repository, const std::string& type) {
    const ModelEntityType* entity = repository.Model().Entity(type);
    return entity && entity->Has(kComposite);
}

void AddObjectsOfType(QStringList& result, const ObjectModel& repository, const std::string& type,
                      const std::string& scopeId) {
    for (const ObjectRef& object : repository.ObjectsOfType(type, scopeId))
        AddOnce(result, QString::fromStdString(object.id));
}
}  // namespace

TypeFilter ActionTypeFilter(const MethodsRegistry& methods, const QString& methodIds) {
    std::vector<const MethodAction*> actions;
    if (!methodIds.isEmpty())
        for (const QString& id : methodIds.split(QLatin1Char('|')))
            if (const MethodAction* action = methods.Action(id.toStdString()))
                actions.push_back(action);
    if (actions.empty())
        return [](const std::string&) { return true; };
    // The closure copies the pointers, not the actions, so the filter must not be used after the
    // registry's actions are gone.
    return [actions](const std::string& type) {
        return std::any_of(actions.begin(), actions.end(), [&](const MethodAction* a) { return a->AppliesTo(type); });
    };
}

QStringList SelectedObjects(const RepositoryTree& tree, const QString& projectId, const TypeFilter& applies) {
    QStringList result;
    const ObjectModel* repository = tree.Repository();
    if (!repository)
        return result;
    const bool project = tree.Scope() == QLatin1String("Project");
    // The project's id goes in even when no row is selected; AddOnce keeps it first if it turns up
    // again below.
    if (project && applies("FOLDER"))
        result.append(projectId);
    const std::string scope = project ? projectId.toStdString() : std::string();
    for (const QModelIndex& index : RowsInTreeOrder(tree)) {
        const std::string type = index.data(kTypeRole).toString().toStdString();
        switch (index.data(kSortRole).toInt()) {
        case kObject:
            if (applies(type))
                AddOnce(result, index.data(kObjectIdRole).toString());
            break;
        case kEntityType:
            // A loaded type node answers with the children it shows, each tested by its own type;
            // otherwise the repository is asked, within the same scope.
            if (index.data(kLoadedRole).toBool()) {
                for (int row = 0; row < tree.model()->rowCount(index); ++row) {
                    QModelIndex child = tree.model()->index(row, 0, index);
                    if (applies(child.data(kTypeRole).toString().toStdString()))
                        AddOnce(result, child.data(kObjectIdRole).toString());
                }
            } else if (applies(type)) {
                AddObjectsOfType(result, *repository, type, scope);
            }
            break;
        case kRoot:
            // The root's children only supply type names here; their objects come from the
            // repository, loaded or not.
            for (int row = 0; row < tree.model()->rowCount(index); ++row) {
                const std::string childType = tree.model()->index(row, 0, index).data(kTypeRole).toString().toStdString();
                if (applies(childType))
                    AddObjectsOfType(result, *repository, childType, scope);
            }
            break;
        // Relation nodes and placeholders stand for no object and add nothing.
        default: break;
        }
    }
    return result;
}

QStringList SelectedObjects(const RepositoryList& list, const QString& projectId, const TypeFilter& applies) {
    QStringList result;
    if (applies("FOLDER"))
        result.append(projectId);
    for (const QModelIndex& index : RowsInTreeOrder(list))
        if (applies(index.data(kTypeRole).toString().toStdString()))
            AddOnce(result, index.data(kObjectIdRole).toString());
    return result;
}

QStringList SelectedEntityNames(const RepositoryTree& tree) {
    QStringList result;
    const ObjectModel* repository = tree.Repository();
    if (!repository)
        return result;
    if (tree.Scope() == QLatin1String("Project"))
        result.append(QStringLiteral("FOLDER"));
    auto add = [&](const std::string& type) {
        // FOLDER was added by hand above, so leaving composite types out here does not lose it.
        if (!type.empty() && !IsComposite(*repository, type))
            AddOnce(result, QString::fromStdString(type));
    };
    for (const QModelIndex& index : RowsInTreeOrder(tree)) {
        switch (index.data(kSortRole).toInt()) {
        case kObject: add(ObjectModel::TypeOfId(index.data(kObjectIdRole).toString().toStdString())); break;
        case kEntityType: add(index.data(kTypeRole).toString().toStdString()); break;
        case kRoot:
            for (int row = 0; row < tree.model()->rowCount(index); ++row)
                add(tree.model()->index(row, 0, index).data(kTypeRole).toString().toStdString());
            break;
        default: break;
        }
    }
    return result;
}

QStringList SelectedEntityNames(const RepositoryList& list) {
    QStringList result{QStringLiteral("FOLDER")};
    const auto* model = list.model();
    // A view that was never given a model has no selection model for RowsInTreeOrder to read.
    if (!model)
        return result;
    for (const QModelIndex& index : RowsInTreeOrder(list)) {
        const QString type = index.data(kTypeRole).toString();
        if (type != QLatin1String("FOLDER"))
            AddOnce(result, type);
    }
    return result;
}
