#pragma once
// What the user has selected in the repository browsers, as the window's
// commands and the components read it: object ids in browser order, each
// once (the project's id first when the selection stands for the project),
// and the entity type names of the selection. Read afresh on every call.
#include "guikit/Export.h"

#include <QStringList>

#include <functional>
#include <string>

class MethodsRegistry;
class RepositoryTree;
class RepositoryList;

// Whether an entity type passes the filter of a selection.
using TypeFilter = std::function<bool(const std::string& type)>;

// The filter of "ID|ID|...": types that any known action applies to; no
// filter when the text is empty or names no known action.
GUIKIT_API TypeFilter ActionTypeFilter(const MethodsRegistry& methods, const QString& methodIds);

GUIKIT_API QStringList SelectedObjects(const RepositoryTree& tree, const QString& projectId, const TypeFilter& applies);
GUIKIT_API QStringList SelectedObjects(const RepositoryList& list, const QString& projectId, const TypeFilter& applies);
// Composite types (projects) are left out; "FOLDER" stands first for the
// project: in the tree while it shows a project, in the list always.
GUIKIT_API QStringList SelectedEntityNames(const RepositoryTree& tree);
GUIKIT_API QStringList SelectedEntityNames(const RepositoryList& list);
