// The enabled states, captions and pop-up layout of the commands, by the
// workspace, a run and the browsers' selection.
#include "frontend/desk/MainWindowImpl.h"
#include "guikit/ObjectList.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

namespace {
// A list of files or objects to paste (what it names is checked at the paste).
bool ClipboardHasList() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && !ReadObjectList(*data, [](const QString&) { return true; }).isEmpty();
}

// Commands that need an open workspace; the others work without one.
bool NeedsWorkspace(const QString& name) {
    static const QStringList kFree = {
        QStringLiteral("mnuFileNewWorkspace"), QStringLiteral("mnuFileOpenWorkspace"), QStringLiteral("mnuFileExit"),
        QStringLiteral("mnuAbout"),            QStringLiteral("mnuHelpTopics"),        QStringLiteral("mnuCloseAll"),          QStringLiteral("mnuWindowsCascade"),
        QStringLiteral("mnuWindowsTile"),      QStringLiteral("mnuToolsUserOptions"),
    };
    return !kFree.contains(name) && !name.startsWith(QLatin1String("mnuWks")) &&
           !name.startsWith(QLatin1String("mnuToolsGlobalOptions"));
}

// Commands the tool windows enable: File > Close while one is open, Save,
// Save As and Print by the active control.
bool ToolWindowCommand(const QString& name) {
    static const QStringList kTool = {QStringLiteral("mnuFileClose"), QStringLiteral("mnuFileSave"),
                                      QStringLiteral("mnuFileSaveAs"), QStringLiteral("mnuFilePrint")};
    return kTool.contains(name);
}
}  // namespace

void MainWindow::UpdateCommandStates() {
    const bool open = frontEnd_.State() != 0;
    // A method or one of the window's own long runs.
    const bool busy = RunGoingOn();
    for (const FixedMenu& menu : FixedMenus())
        for (const FixedItem& item : menu.items) {
            const QString name = QString::fromUtf8(item.name);
            if (ToolWindowCommand(name))
                continue;
            if (QAction* action = Command(name); action && !action->isSeparator())
                action->setEnabled((!NeedsWorkspace(name) || open) && !busy);
        }
    // The Object Information pane lives in the Repository pane: not while that is closed.
    Command(QStringLiteral("mnuViewObjectInformation"))->setEnabled(open && !busy && d_->frame->RepositoryVisible());
    QStringList selected = open ? SelectedObjects() : QStringList();
    if (!selected.isEmpty() && selected.front() == QString::fromStdString(frontEnd_.CurrentProjectId()))
        selected.removeFirst();
    const std::optional<BrowserState> browserState = d_->ApplyBrowserCommands(open && !busy);
    const ClipboardCommands clipboard =
        browserState ? ClipboardCommandsFor(*browserState, ClipboardHasList()) : ClipboardCommands{};
    Command(QStringLiteral("mnuEditCopy"))->setEnabled(!selected.isEmpty() && !busy && clipboard.copy);
    Command(QStringLiteral("mnuEditPaste"))->setEnabled(clipboard.paste);
    // Unselect All while the tree has a selection, the list a focused row.
    QAction* unselect = Command(QStringLiteral("mnuEditUnselectAll"));
    unselect->setEnabled(unselect->isEnabled() && browserState &&
                         (browserState->tree ? browserState->selectedCount > 0 : browserState->current != CurrentNode::None));
    std::vector<std::string> selectedTypes;
    for (const QString& id : selected) selectedTypes.push_back(ObjectModel::TypeOfId(id.toStdString()));
    // An object never registered: the items bound to an action see no object
    // types, so they keep only the actions that work on projects as well.
    const bool sourceless = browserState && SourcelessObject(*browserState);
    const std::vector<std::string> noTypes;
    for (const auto& item : d_->methodsMenu.Items()) {
        // The action the item's tag names: an action of the registry, or the
        // one its id names (a recent profile's path names none).
        const bool boundToAction = item->tagKind == MethodItem::TagKind::Action;
        const MethodAction* action = boundToAction ? item->action : d_->methods.Action(item->key.toStdString());
        const std::vector<std::string>& types = sourceless && boundToAction ? noTypes : selectedTypes;
        item->qaction->setEnabled(!busy && (action ? MethodItemEnabled(*action, open, types) : open));
    }
    d_->projectCombo->setEnabled(open && !busy);
    // A project's options are there while a workspace is; they open on the
    // current project.
    QAction* projectOptions = Command(QStringLiteral("mnuToolsProjectOptions"));
    projectOptions->setVisible(open);
    projectOptions->setEnabled(open && !busy && !frontEnd_.CurrentProjectId().empty());
    Command(QStringLiteral("Options"))->setEnabled(open && !busy);
    for (const char* name : {"mnuEditSearch", "mnuEditNewSearch", "mnuEditReplace"})
        if (QAction* item = Command(QLatin1String(name)))
            item->setEnabled(open && !busy);
    if (d_->projects)
        d_->projects->UpdateCommandStates(open, busy);
    if (browserState) {
        const SubtreeCommands subtree = SubtreeCommandsFor(*browserState);
        Command(QStringLiteral("mnuBrowserExpandSubtree"))->setVisible(subtree.expand);
        Command(QStringLiteral("mnuBrowserPrintSubtree"))->setVisible(subtree.save);
    }
    d_->ApplyProjectCaptions(browserState);
    d_->FillPopupMethodItems();
    d_->ApplyPopupLayout();
    // The Edit menu works on the browsers only while the Repository pane is
    // the active one.
    if (const PaneFrame::Pane pane = d_->frame->ActivePane(); pane == PaneFrame::Pane::ObjectInfo || pane == PaneFrame::Pane::Log)
        for (const char* name : {"mnuEditCopy", "mnuEditPaste", "mnuEditSelectAll", "mnuEditUnselectAll", "mnuEditSelectUnverified",
                                 "mnuEditSelectVerified", "mnuEditSelectVerifiedErrors", "mnuEditSelectVerifiedRelaxed"})
            Command(QLatin1String(name))->setEnabled(false);
    // The pop-up's Select submenu while Select All or Select Unverified can be chosen.
    if (auto* select = d_->browserPopup->findChild<QMenu*>(QStringLiteral("mnuBrowserSelect")))
        select->menuAction()->setEnabled(Command(QStringLiteral("mnuEditSelectAll"))->isEnabled() ||
                                         Command(QStringLiteral("mnuEditSelectUnverified"))->isEnabled());
}

// What the active browser's current node and selection are, for the
// commands on them.
BrowserState MainWindow::Impl::CurrentBrowserState() {
    BrowserState state;
    state.tree = TreeActive();
    state.projectScope = Front().State() == 1;
    state.browserVisible = frame->RepositoryVisible();
    QAbstractItemView& view = state.tree ? static_cast<QAbstractItemView&>(Tree()) : List();
    const QModelIndex current = view.currentIndex().siblingAtColumn(0);
    state.selectedCount = int(view.selectionModel()->selectedRows().size());
    const RepositoryModel& model = Repository()->Model();
    if (!state.tree) {
        const QAbstractItemModel& rows = *List().model();
        const MethodAction* verify = methods.Action("VerifyAll");
        const MethodAction* copybook = methods.Action("Verify.Copybook");
        state.verifiableListed = false;
        for (int row = 0; row < rows.rowCount() && !state.verifiableListed; ++row) {
            const std::string type = rows.index(row, 0).data(browser::kTypeRole).toString().toStdString();
            state.verifiableListed = (verify && verify->AppliesTo(type)) || (copybook && copybook->AppliesTo(type));
        }
    }
    if (!current.isValid())
        return state;
    const int sort = current.data(browser::kSortRole).toInt();
    state.current = !state.tree || sort == browser::kObject ? CurrentNode::Object
                    : sort == browser::kRoot                ? CurrentNode::Root
                    : sort == browser::kEntityType          ? CurrentNode::Type
                                                            : CurrentNode::Other;
    state.hasChildren = view.model()->rowCount(current) > 0;
    state.expanded = state.tree && Tree().isExpanded(current);
    state.facts = FactsOf(model, window.SelectedEntityNames(), state.projectScope);
    const std::string type = current.data(browser::kTypeRole).toString().toStdString();
    const ModelEntityType* entity = model.Entity(type);
    state.typeExportable = entity && !entity->sourceAttribute.empty();
    if (state.current == CurrentNode::Object && entity && !entity->sourceAttribute.empty()) {
        const std::string id = current.data(browser::kObjectIdRole).toString().toStdString();
        state.sourceless = Repository()->Object(id) && Repository()->Attribute(id, entity->sourceAttribute).value_or("").empty();
        state.componentType = type == "COMPONENT";
    }
    return state;
}

std::optional<BrowserState> MainWindow::Impl::ApplyBrowserCommands(bool usable) {
    std::optional<BrowserState> state;
    if (usable && Repository())
        state = CurrentBrowserState();
    const BrowserCommands commands = state ? CommandsFor(*state) : BrowserCommands{};
    for (const auto& [name, enabled] :
         {std::pair{"mnuFileReloadSources", commands.reloadSources}, std::pair{"mnuFileDeleteFromWorkspace", commands.deleteFromWorkspace},
          std::pair{"mnuFileInvalidate", commands.invalidate}, std::pair{"mnuFileExportSources", commands.exportSources},
          std::pair{"mnuEditSelectAll", commands.selectAll}, std::pair{"mnuEditSelectUnverified", commands.selectByState},
          std::pair{"mnuEditSelectVerified", commands.selectByState}, std::pair{"mnuEditSelectVerifiedRelaxed", commands.selectByState},
          std::pair{"mnuEditSelectVerifiedErrors", commands.selectByState}})
        window.Command(QLatin1String(name))->setEnabled(enabled);
    const MembershipCommands membership = state ? MembershipFor(*state) : MembershipCommands{};
    window.Command(QStringLiteral("mnuProjectAddTo"))->setEnabled(membership.addTo);
    window.Command(QStringLiteral("mnuProjectExcludeFrom"))->setEnabled(membership.excludeFrom);
    if (const QString caption = Text(Front().Strings().Text(commands.deleteCaption)); !caption.isEmpty())
        window.Command(QStringLiteral("mnuFileDeleteFromWorkspace"))->setText(caption);
    ApplyOpenCommands(state);
    return state;
}

// What the one selected object's actions and files allow.
OpenFacts MainWindow::Impl::CurrentOpenFacts() {
    OpenFacts facts;
    const QString id = CurrentObjectId();
    if (id.isEmpty())
        return facts;
    const std::string type = ObjectModel::TypeOfId(id.toStdString());
    const auto applies = [&](const char* actionId) {
        const MethodAction* action = methods.Action(actionId);
        return action && action->AppliesTo(type);
    };
    facts.editApplies = applies("EditAll");
    facts.viewApplies = applies("ViewAll");
    facts.errorsApplies = applies("ShowErrors");
    const ModelEntityType* entity = Repository()->Model().Entity(type);
    if (!entity || entity->sourceAttribute.empty())
        return facts;
    facts.fileSource = entity->storage == "file";
    const std::string source = Repository()->Attribute(id.toStdString(), entity->sourceAttribute).value_or(std::string());
    facts.hasSource = !source.empty();
    const auto exists = [&](const std::string& relative) {
        const auto path = Front().WorkspacePath(relative);
        return path && QFileInfo(Text(*path)).isFile();
    };
    facts.sourceExists = facts.hasSource && exists(source);
    facts.errorsExist = facts.hasSource && exists(source + ".errors");
    return facts;
}

// Edit, View, Show Errors, Quick Diagram and Properties by the selection.
void MainWindow::Impl::ApplyOpenCommands(const std::optional<BrowserState>& state) {
    OpenCommands commands;
    if (state) {
        const bool diagramOffered = methods.Action("NewDiagram") && methods.Action("DiagramViewPopup");
        commands = OpenCommandsFor(*state, CurrentOpenFacts(), int(window.SelectedEntityNames().size()), diagramOffered);
    }
    for (const auto& [name, item] : {std::pair{"mnuBrowserEdit", commands.edit}, std::pair{"mnuBrowserView", commands.view},
                                     std::pair{"mnuBrowserDiag", commands.showErrors}}) {
        QAction* action = window.Command(QLatin1String(name));
        action->setVisible(item.visible);
        action->setEnabled(item.enabled);
    }
    QAction* diagram = window.Command(QStringLiteral("mnuBrowserDiagramView"));
    diagram->setVisible(commands.quickDiagram);
    diagram->setEnabled(commands.quickDiagram);
    window.Command(QStringLiteral("mnuViewProperties"))->setEnabled(commands.properties);
    window.Command(QStringLiteral("mnuBrowserAttr"))->setVisible(commands.propertiesItem);
    const DefaultItem preferred = DefaultItemOf(commands);
    browserPopup->setDefaultAction(preferred == DefaultItem::Edit   ? window.Command(QStringLiteral("mnuBrowserEdit"))
                                   : preferred == DefaultItem::View ? window.Command(QStringLiteral("mnuBrowserView"))
                                                                    : nullptr);
}

// On the project's root the project commands copy and empty the project;
// the pop-up's items read as their menu items.
void MainWindow::Impl::ApplyProjectCaptions(const std::optional<BrowserState>& state) {
    const ProjectCaptions captions = state ? CaptionsFor(*state) : ProjectCaptions{};
    for (const auto& [menuItem, popupItem, number] :
         {std::tuple{"mnuProjectAddTo", "mnuBrowserLinkObjects", captions.addTo},
          std::tuple{"mnuProjectExcludeFrom", "mnuBrowserUnlinkObjects", captions.excludeFrom}}) {
        const QString caption = Text(Front().Strings().Text(number));
        QAction* item = window.Command(QLatin1String(menuItem));
        if (!caption.isEmpty())
            item->setText(caption);
        if (QAction* popup = window.Command(QLatin1String(popupItem)))
            popup->setText(item->text());
    }
    if (QAction* unregister = window.Command(QStringLiteral("mnuBrowserUnregister")))
        unregister->setText(window.Command(QStringLiteral("mnuFileDeleteFromWorkspace"))->text());
}

// The pop-up offers the method items that can be chosen now, and no others.
// Its own Edit and View open the current object's tool: a method item that
// runs that same action for it ("Edit Source" beside "Edit") is left out
// while they can be chosen, so that no two items of the pop-up do the same.
// A tool of the object's type's own ("View Map" of a BMS map) keeps its
// item, whose caption says more.
void MainWindow::Impl::FillPopupMethodItems() {
    const std::string type = ObjectModel::TypeOfId(CurrentObjectId().toStdString());
    const auto openedByOwnItem = [&](const MethodItem& item) {
        const MethodAction* action =
            item.tagKind == MethodItem::TagKind::Action ? item.action
            : item.tagKind == MethodItem::TagKind::Text ? methods.Action(item.text.toStdString())
                                                        : nullptr;
        if (!action || type.empty()) return false;
        for (const auto& [own, group] : {std::pair{"mnuBrowserEdit", "EditAll"}, std::pair{"mnuBrowserView", "ViewAll"}}) {
            const QAction* shown = window.Command(QLatin1String(own));
            const MethodAction* opener = methods.Action(group);
            if (shown && shown->isVisible() && shown->isEnabled() && opener && opener->AppliesTo(type) &&
                opener->opens == action->id && opener->OpenerOf(type) == action->id)
                return true;
        }
        return false;
    };
    for (const auto& [entry, item] : popupMethodItems) {
        entry->setText(item->qaction->text());
        entry->setVisible(item->qaction->isVisible() && item->qaction->isEnabled() && !openedByOwnItem(*item));
    }
}

// A separator of the pop-up shows only between two shown items.
void MainWindow::Impl::ApplyPopupLayout() {
    const QList<QAction*> items = browserPopup->actions();
    std::vector<bool> separator, visible;
    for (QAction* item : items) {
        separator.push_back(item->isSeparator());
        visible.push_back(!item->isSeparator() && item->isVisible());
    }
    const std::vector<bool> shown = SeparatorVisibility(separator, visible);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (separator[std::size_t(i)])
            items[i]->setVisible(shown[std::size_t(i)]);
}

// The command states of the active browser's current node, as a click on
// it gives them.
void MainWindow::Impl::ReapplyCommandStates() {
    QAbstractItemView& view = TreeActive() ? static_cast<QAbstractItemView&>(Tree()) : List();
    if (const QModelIndex current = view.currentIndex().siblingAtColumn(0); current.isValid())
        ShowCurrentInformation(current);
    else
        window.UpdateCommandStates();
}
