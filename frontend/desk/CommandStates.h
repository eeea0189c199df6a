#pragma once
// Which commands on the browsers' selection are offered: the File menu's
// Refresh Sources, Delete from Workspace, Invalidate and Export Sources, the
// Edit menu's selections, and the method items by their actions. Computed
// from plain facts about the selection, so the rules read as a table.
#include "frontend/desk/Export.h"

#include <QStringList>

#include <string>
#include <vector>

class RepositoryModel;
struct MethodAction;

// What the entity types of a selection have.
struct SelectionFacts {
    bool anyLegacy = false;
    bool anySeed = false;
    bool anySeedOrGenerated = false;
    bool anySourced = false;
    bool operator==(const SelectionFacts&) const = default;
};

// The facts of the selection's type names. With a project as the scope the
// first name stands for the project and is passed over.
ZIVODESK_API SelectionFacts FactsOf(const RepositoryModel& model, const QStringList& typeNames, bool projectScope);

// The browser's current node: none, the root (project or workspace), an
// entity type, an object, or a node no object command works on (a relation).
enum class CurrentNode { None, Root, Type, Object, Other };

struct BrowserState {
    bool tree = true;  // the tree browser is active, else the list
    CurrentNode current = CurrentNode::None;
    bool projectScope = false;
    bool browserVisible = true;
    bool hasChildren = false;     // the current node has children
    bool expanded = false;        // the tree's current node shows its children
    int selectedCount = 0;        // selected nodes or rows
    bool typeExportable = false;  // a type node whose objects have sources
    bool verifiableListed = true; // the list holds objects a verify applies to
    SelectionFacts facts;
    // One selected object of a type with sources whose source is empty
    // (found by a verify, never registered); `componentType`: its type is
    // "COMPONENT".
    bool sourceless = false;
    bool componentType = false;
};

struct BrowserCommands {
    bool reloadSources = false, deleteFromWorkspace = false, invalidate = false, exportSources = false;
    bool selectAll = false, selectByState = false;
    // The string-table text of Delete from Workspace: 575 for objects, 574
    // for the contents of a type or the whole workspace.
    int deleteCaption = 575;
    bool operator==(const BrowserCommands&) const = default;
};

ZIVODESK_API BrowserCommands CommandsFor(const BrowserState& state);

// One selected object of a type with sources whose source was never
// registered (a verify found it): nothing to export or include, and only
// the methods that work on projects apply.
ZIVODESK_API bool SourcelessObject(const BrowserState& state);

// Include into Project and Exclude from Project: seed objects only (what
// the inclusion takes), excluding only with a project as the scope; on the
// root, whatever the tree holds; never on a node no object command works on,
// nor on one object whose source was never registered.
struct MembershipCommands {
    bool addTo = false, excludeFrom = false;
    bool operator==(const MembershipCommands&) const = default;
};
ZIVODESK_API MembershipCommands MembershipFor(const BrowserState& state);

// Copy takes the selection's seed objects; Paste wants a list of files or
// objects on the clipboard. The tree offers them only at a current node and
// while it is shown; the list pastes with nothing focused too.
struct ClipboardCommands {
    bool copy = false, paste = false;
    bool operator==(const ClipboardCommands&) const = default;
};
ZIVODESK_API ClipboardCommands ClipboardCommandsFor(const BrowserState& state, bool clipboardHasList);

// Expand Subtree and Save Subtree (the list's Save List): the tree offers
// Expand for one node with children or for several nodes, Save for one
// expanded node; the list always saves and never expands.
struct SubtreeCommands {
    bool expand = false, save = false;
    bool operator==(const SubtreeCommands&) const = default;
};
ZIVODESK_API SubtreeCommands SubtreeCommandsFor(const BrowserState& state);

// The string-table texts of Include into Project and Exclude from Project:
// on the project's root they copy and empty the project (568, 570).
struct ProjectCaptions {
    int addTo = 569, excludeFrom = 571;
    bool operator==(const ProjectCaptions&) const = default;
};
ZIVODESK_API ProjectCaptions CaptionsFor(const BrowserState& state);

// What the one selected object's actions and files allow.
struct OpenFacts {
    bool editApplies = false, viewApplies = false, errorsApplies = false;  // EditAll, ViewAll, ShowErrors
    bool hasSource = false;     // its source path is not empty
    bool sourceExists = false;  // the source file is in the workspace folder
    bool errorsExist = false;   // so is the source's ".errors" file
    bool fileSource = false;    // its type keeps its text in a file of its own
};

struct ItemState {
    bool visible = false, enabled = false;
    bool operator==(const ItemState&) const = default;
};

// The pop-up's open items, Quick Diagram and Properties, and the View
// menu's Properties.
struct OpenCommands {
    ItemState edit, view, showErrors;
    bool quickDiagram = false;  // shown and enabled
    bool properties = false;    // View > Properties enabled
    bool propertiesItem = false;  // the pop-up's Properties shown
    bool operator==(const OpenCommands&) const = default;
};
// `open` describes the selected object when exactly one is selected;
// `typeNames`: how many type names the selection has; `diagramOffered`:
// the Quick Diagram method is offered at all.
ZIVODESK_API OpenCommands OpenCommandsFor(const BrowserState& state, const OpenFacts& open, int typeNames,
                                          bool diagramOffered);

// The pop-up's default item (Enter, double click): Edit when shown and
// enabled, else View when so, else none.
enum class DefaultItem { None, Edit, View };
ZIVODESK_API DefaultItem DefaultItemOf(const OpenCommands& commands);

// A method item's enabled state: an action that needs no object (it applies
// to no type) always; else only with a workspace open, and then when it
// works on projects ("FOLDER") or on a type of the selection.
ZIVODESK_API bool MethodItemEnabled(const MethodAction& action, bool workspaceOpen,
                                    const std::vector<std::string>& selectionTypes);
