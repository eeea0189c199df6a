/*
 * Works out which commands, menu items and captions a browser offers for its current node and
 * selection. The functions keep no state: a caller first reduces the selected type names to facts
 * with FactsOf, puts them with the rest of the selection into a BrowserState, and passes that to
 * the functions for each command group. Tree and list go separate ways where their rules differ.
 * OpenCommandsFor gives the visible and enabled pairs from which DefaultItemOf then picks the
 * default item.
 */
#include "frontend/desk/CommandStates.h"

#include "methods/Methods.h"
#include "repository/Model.h"

#include <algorithm>

SelectionFacts FactsOf(const RepositoryModel& model, const QStringList& typeNames, bool projectScope) {
    SelectionFacts facts;
    // In project scope the first name is skipped, so a list of one name leaves the facts at their
    // defaults. Names the model does not know add nothing.
    for (qsizetype i = projectScope ? 1 : 0; i < typeNames.size(); ++i) {
        const ModelEntityType* type = model.Entity(typeNames[i].toStdString());
        if (!type) continue;
        // Each fact is an OR over the names: one sourced type among five sets anySourced, whatever
        // the others are.
        facts.anySourced |= !type->sourceAttribute.empty();
        facts.anyLegacy |= type->Has(kLegacy);
        facts.anySeed |= type->Has(kSeed);
        facts.anySeedOrGenerated |= type->Has(kSeed | kGenerated);
    }
    return facts;
}

bool SourcelessObject(const BrowserState& state) {
    // Holds for a single object only; with two selected, the commands go by the type facts alone.
    return state.current == CurrentNode::Object && state.selectedCount == 1 && state.facts.anySourced && state.sourceless;
}

namespace {

// An object, or several: what their types allow.
void ObjectCommands(const BrowserState& state, BrowserCommands& commands) {
    const SelectionFacts& facts = state.facts;
    commands.reloadSources = facts.anyLegacy;
    commands.exportSources = facts.anyLegacy && facts.anySourced;
    commands.deleteFromWorkspace = facts.anySeedOrGenerated;
    // An object without its source has nothing to export; of those only a
    // component may be deleted.
    if (SourcelessObject(state)) {
        // Must follow the assignments above, since it overrides them. Reload stays as the facts
        // set it.
        commands.deleteFromWorkspace = state.componentType;
        commands.exportSources = false;
    }
}

BrowserCommands TreeCommands(const BrowserState& state) {
    BrowserCommands commands;
    if (state.current == CurrentNode::None) return commands;
    commands.invalidate = true;
    const SelectionFacts& facts = state.facts;
    switch (state.current) {
    case CurrentNode::Root:
        commands.deleteCaption = state.projectScope ? 575 : 574;
        commands.reloadSources = commands.exportSources = state.hasChildren;
        // An empty project can still be deleted, while an empty root outside project scope cannot.
        commands.deleteFromWorkspace = state.hasChildren || state.projectScope;
        break;
    case CurrentNode::Type:
        commands.deleteCaption = 574;
        commands.reloadSources = facts.anyLegacy;
        commands.exportSources = facts.anyLegacy && state.typeExportable;
        commands.deleteFromWorkspace = facts.anySeedOrGenerated;
        break;
    case CurrentNode::Object: ObjectCommands(state, commands); break;
    case CurrentNode::Other:
        commands.reloadSources = facts.anyLegacy;
        commands.exportSources = facts.anyLegacy && facts.anySourced;
        break;
    case CurrentNode::None: break;
    }
    // A root without children has nothing to select; the other nodes need just a visible browser.
    commands.selectAll = commands.selectByState =
        state.browserVisible && (state.current != CurrentNode::Root || state.hasChildren);
    return commands;
}

BrowserCommands ListCommands(const BrowserState& state) {
    BrowserCommands commands;
    // Set before the return below, so both selection commands work in a list without a current
    // item.
    commands.selectAll = state.browserVisible;
    commands.selectByState = state.verifiableListed;
    if (state.current == CurrentNode::None) return commands;
    commands.invalidate = true;
    // The list has no root or type case: whatever the current node is, the object rules apply.
    ObjectCommands(state, commands);
    return commands;
}

}  // namespace

BrowserCommands CommandsFor(const BrowserState& state) { return state.tree ? TreeCommands(state) : ListCommands(state); }

MembershipCommands MembershipFor(const BrowserState& state) {
    bool offered = false;
    switch (state.current) {
    case CurrentNode::Root: offered = state.hasChildren; break;
    case CurrentNode::Type: offered = state.facts.anySeed; break;
    case CurrentNode::Object:
        // A single object without its source is not offered, even if its type is a seed.
        offered = state.facts.anySeed && !SourcelessObject(state);
        break;
    case CurrentNode::Other:
    case CurrentNode::None: break;
    }
    return {offered, offered && state.projectScope};
}

ClipboardCommands ClipboardCommandsFor(const BrowserState& state, bool clipboardHasList) {
    // The tree needs a current node and a visible browser for either value; the list can still
    // report a clipboard list with no current item.
    if (state.tree && (state.current == CurrentNode::None || !state.browserVisible)) return {};
    return {state.current != CurrentNode::None && state.facts.anySeed, clipboardHasList};
}

SubtreeCommands SubtreeCommandsFor(const BrowserState& state) {
    if (!state.tree) return {false, true};
    // Three selected nodes give {true, false} and none gives {false, false}; a single node's own
    // children and expansion count only below.
    if (state.selectedCount != 1) return {state.selectedCount > 1, false};
    return {state.hasChildren, state.expanded};
}

bool MethodItemEnabled(const MethodAction& action, bool workspaceOpen, const std::vector<std::string>& selectionTypes) {
    // The order matters: an action without types is enabled even with no workspace open, and one
    // for FOLDER needs the workspace but no selection. Otherwise one matching type is enough, and
    // an empty selection gives false.
    if (action.types.empty()) return true;
    if (!workspaceOpen) return false;
    if (action.AppliesTo("FOLDER")) return true;
    return std::any_of(selectionTypes.begin(), selectionTypes.end(),
                       [&](const std::string& type) { return action.AppliesTo(type); });
}

ProjectCaptions CaptionsFor(const BrowserState& state) {
    ProjectCaptions captions;
    if (state.tree && state.current == CurrentNode::Root && state.projectScope) {
        captions.addTo = 568;
        captions.excludeFrom = 570;
    }
    return captions;
}

namespace {

bool SingleObject(const BrowserState& state) {
    return state.selectedCount == 1 && state.current == CurrentNode::Object;
}

// Edit needs the source file; Show Errors its ".errors" file. The tree
// disables View of a file-kept source whose file is missing; the list
// hides it whenever the file is missing.
void OpenItems(const BrowserState& state, const OpenFacts& open, OpenCommands& commands) {
    // Each pair below is visible, then enabled. A file-kept source whose file is gone gives {true,
    // false} for View in the tree and {false, false} in the list.
    const bool sourceThere = open.hasSource && open.sourceExists;
    commands.edit = {open.editApplies, open.editApplies && sourceThere};
    commands.showErrors = {open.errorsApplies && open.errorsExist, open.errorsApplies && open.errorsExist};
    if (state.tree)
        commands.view = {open.viewApplies, open.viewApplies && (open.fileSource ? sourceThere : open.hasSource)};
    else
        commands.view = {open.viewApplies && sourceThere, open.viewApplies && sourceThere};
}

}  // namespace

OpenCommands OpenCommandsFor(const BrowserState& state, const OpenFacts& open, int typeNames, bool diagramOffered) {
    OpenCommands commands;
    if (state.current == CurrentNode::None) return commands;
    commands.quickDiagram =
        typeNames > 0 && state.projectScope && diagramOffered && state.current != CurrentNode::Other;
    const bool visible = state.browserVisible;
    if (!state.tree) {
        commands.properties = visible;
        commands.propertiesItem = visible && state.selectedCount == 1;
    } else if (state.current == CurrentNode::Object) {
        commands.properties = visible;
        // With several objects selected, properties stays on while its menu item goes off.
        commands.propertiesItem = visible && state.selectedCount == 1;
    } else if (state.current == CurrentNode::Root && state.selectedCount == 1) {
        commands.properties = commands.propertiesItem = visible && state.projectScope;
    }
    if (SingleObject(state)) OpenItems(state, open, commands);
    return commands;
}

DefaultItem DefaultItemOf(const OpenCommands& commands) {
    // Edit wins over View when both are usable; an item that is visible but disabled is passed
    // over.
    if (commands.edit.visible && commands.edit.enabled) return DefaultItem::Edit;
    if (commands.view.visible && commands.view.enabled) return DefaultItem::View;
    return DefaultItem::None;
}
