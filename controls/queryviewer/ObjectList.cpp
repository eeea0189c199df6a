/*
 * Runs an XML query against the repository and shows its rows page by page in a table with menus,
 * shortcuts and tool buttons. The constructor builds the table and menus without texts;
 * InitControl then attaches the host window, the texts and the repository, and SetRXP supplies the
 * query. RefreshQuery fits that query to the given objects, executes it and passes the records
 * through FillResultList into result_, from which FillPage puts one page into model_. Sorting,
 * paging and the report work on result_ without another run, and ExternalCommand adds or removes
 * the menu and buttons as the window changes state.
 */
#include "controls/queryviewer/ObjectList.h"

#include "components/Registry.h"
#include "controls/queryviewer/PageModel.h"
#include "controls/queryviewer/QueryInstance.h"
#include "controls/queryviewer/QueryReport.h"
#include "dialogs/DialogService.h"
#include "guikit/ToolBand.h"
#include "repository/ObjectModel.h"
#include "repository/QueryApplicability.h"
#include "repository/RepositoryError.h"
#include "workspace/FrontEnd.h"
#include "workspace/Strings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include <sstream>

using queryviewer::PageModel;
using queryviewer::SortMark;

namespace {

// The registration is a side effect of initializing this constant at load time, so the value
// itself need not be read.
const bool kRegistered = RegisterComponent<ObjectList>(ObjectList::kProgId);

// Shared by every viewer of the process: each new one numbers its window.
int viewerCounter = 0;

constexpr const char* kTexts = "queryviewer.txt";

const StringTable& Texts() { return ShippedStringTable(kTexts); }

// InitControl calls this before ApplyCaptions, because the menus have no texts of their own until
// then.
void LoadTexts(FrontEnd& frontEnd) { ShippedStringTable(frontEnd, kTexts, "Query Viewer"); }

// Dynamic property that holds a text number on menus and actions. BuildMenus sets it and
// ApplyCaptions turns it into the visible text.
constexpr char kCaptionId[] = "ZvCaptionId";


struct ToolButton {
    const char* key;
    int tooltip;
};
// The order here is the order on the toolbar. Each key must also stand in the command table of
// OnToolButton, or its button does nothing.
constexpr ToolButton kToolButtons[] = {
    {"Query.Refresh", 501}, {"Query.Report", 502}, {"Query.Copy", 504},       {"Query.Delete", 506},
    {"Query.Down", 507},    {"Query.Up", 508},     {"Query.Properties", 510},
};

// Raw format adds no indentation or line breaks, so the text can be kept and parsed again by
// FillPage.
std::string NodeText(const pugi::xml_node& node) {
    std::ostringstream text;
    node.print(text, "", pugi::format_raw);
    return text.str();
}

}  // namespace

QString ObjectList::Text(int id) { return QString::fromStdString(Texts().Text(id)); }

ObjectList::ObjectList(QWidget* parent) : QWidget(parent) {
    setObjectName("ObjectList");
    model_ = std::make_unique<PageModel>(result_);
    grRes_ = new QTableView(this);
    grRes_->setObjectName("grRes");
    grRes_->setModel(model_.get());
    grRes_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grRes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grRes_->setWordWrap(false);
    grRes_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grRes_->verticalHeader()->setDefaultSectionSize(grRes_->fontMetrics().height() + 6);
    grRes_->horizontalHeader()->setSectionsClickable(true);
    grRes_->horizontalHeader()->setHighlightSections(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grRes_);

    // setModel gives the table a new selection model, so this connection has to come after it; a
    // later setModel would leave it attached to the old one.
    connect(grRes_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
    connect(grRes_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { OnHeaderDoubleClick(column); });
    grRes_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grRes_->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OnHeaderContextMenu(at); });
    grRes_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grRes_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnCellContextMenu(at); });
    connect(grRes_, &QAbstractItemView::doubleClicked, this, [this] { OnCellDoubleClick(); });
    // Key events go to the focused table first, so the viewer sees them only through this filter.
    grRes_->installEventFilter(this);
    BuildMenus();
}

// Searches the actions that BuildMenus attached to this widget. Hidden entries are passed over
// although they have a shortcut: Ctrl+X belongs to the invisible Cut item, so it gives null and
// the key takes its normal way.
QAction* ObjectList::OwnShortcut(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    for (QAction* action : actions())
        if (action->isVisible() && action->isEnabled() && action->shortcut() == pressed) return action;
    return nullptr;
}

// While the grid has the focus the viewer's own shortcuts win over the main
// window's: Ctrl+R is the List menu's Report here, not the main window's
// Search, as the List menu shows it.
bool ObjectList::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (watched != grRes_ || !key) return QWidget::eventFilter(watched, event);
    QAction* action = OwnShortcut(*static_cast<QKeyEvent*>(event));
    if (!action) return QWidget::eventFilter(watched, event);
    // Qt first asks with ShortcutOverride whether the focused widget wants the key. Accepting it
    // keeps the main window's shortcut from firing and makes Qt deliver the key as a KeyPress. The
    // action is triggered only on that second event, so one key stroke runs it once.
    event->accept();
    if (event->type() == QEvent::KeyPress) action->trigger();
    return true;
}

ObjectList::~ObjectList() {
    // A window closed without the close question leaves no dead buttons behind.
    if (QToolBar* toolbar = ToolBand()) toolband::Release(nullptr, *toolbar, this);
    // The old repository pointer is used only while the front end still holds the same one; after
    // a change of repository it may no longer be valid.
    if (repository_ && subscription_ && frontEnd_ && frontEnd_->Repository() == repository_)
        repository_->Unsubscribe(subscription_);
    // model_ is destroyed with the members, but the table is a child widget that lives until the
    // QWidget base destructor runs, so it has to let go of the model first.
    grRes_->setModel(nullptr);
}

// Creates an action without text and notes its text number for ApplyCaptions. An empty command
// leaves the action unconnected. The shortcut works only while the focus is in the widget the
// action is attached to or in a child of it, which is why BuildMenus also adds the Edit and List
// actions to the viewer itself.
QAction* ObjectList::AddItem(QMenu* menu, int caption, const char* name, std::function<void()> command,
                             const QString& shortcut) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(name);
    action->setProperty(kCaptionId, caption);
    if (!shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(shortcut));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    if (command) connect(action, &QAction::triggered, this, std::move(command));
    return action;
}

// Runs once, from the constructor, when neither host nor texts are there. The same command often
// stands in a main menu and in a popup menu; only the main menu entry gets the shortcut, as the
// same keys on two actions would be ambiguous to Qt.
void ObjectList::BuildMenus() {
    const auto hidden = [](QAction* action) { action->setVisible(false); };
    mnuEdit_ = new QMenu(this);
    mnuEdit_->setObjectName("mnuEdit");
    mnuEdit_->setProperty(kCaptionId, 101);
    hidden(AddItem(mnuEdit_, 102, "mnuEditCut", {}, "Ctrl+X"));
    AddItem(mnuEdit_, 103, "mnuEditCopy", [this] { CopyObjects(); }, "Ctrl+C");
    hidden(AddItem(mnuEdit_, 104, "mnuEditPaste", {}, "Ctrl+V"));
    AddItem(mnuEdit_, 105, "mnuEditDelete", [this] { DeleteObjects(); }, "Ctrl+D");
    mnuEdit_->addSeparator();
    AddItem(mnuEdit_, 106, "mnuEditSelectAll", [this] { SelectAll(); }, "Ctrl+A");
    AddItem(mnuEdit_, 107, "mnuEditUnselectAll", [this] { UnselectAll(); }, "Ctrl+U");
    mnuEdit_->addSeparator();
    mnuEditQueryRep_ = mnuEdit_->addMenu(QString());
    mnuEditQueryRep_->setObjectName("mnuEditQueryRep");
    mnuEditQueryRep_->setProperty(kCaptionId, 108);

    mnuList_ = new QMenu(this);
    mnuList_->setObjectName("mnuList");
    mnuList_->setProperty(kCaptionId, 110);
    AddItem(mnuList_, 111, "mnuListSort1", [this] { Sort(1); });
    AddItem(mnuList_, 112, "mnuListSort2", [this] { Sort(2); });
    AddItem(mnuList_, 113, "mnuListNextPage", [this] { NextPage(); });
    AddItem(mnuList_, 114, "mnuListPrevPage", [this] { PreviousPage(); });
    mnuList_->addSeparator();
    AddItem(mnuList_, 115, "mnuListRefresh", [this] { RefreshQuery(); });
    hidden(mnuList_->addSeparator());
    hidden(AddItem(mnuList_, 116, "mnuListLocate", {}, "Ctrl+L"));
    AddItem(mnuList_, 117, "mnuListProjectInclude", [this] { IncludeIntoProject(); }, "Ctrl+I");
    AddItem(mnuList_, 118, "mnuListProjectExclude", [this] { ExcludeFromProject(); });
    hidden(mnuList_->addSeparator());
    AddItem(mnuList_, 119, "mnuListReport", [this] { ShowReport(); }, "Ctrl+R");

    mnuPopUpEdit_ = new QMenu(this);
    mnuPopUpEdit_->setObjectName("mnuPopUpEdit");
    mnuPopUpViewObj_ = AddItem(mnuPopUpEdit_, 121, "mnuPopUpViewObj", [this] { RunObjectAction("ViewAll"); });
    mnuPopUpEditObj_ = AddItem(mnuPopUpEdit_, 122, "mnuPopUpEditObj", [this] { RunObjectAction("EditAll"); });
    mnuPopUpSep0_ = mnuPopUpEdit_->addSeparator();
    // The view and edit entries and their separator start hidden; the pointers are kept so that
    // they can be shown later.
    for (QAction* action : {mnuPopUpViewObj_, mnuPopUpEditObj_, mnuPopUpSep0_}) hidden(action);
    hidden(AddItem(mnuPopUpEdit_, 123, "mnuPopUpCut", {}));
    AddItem(mnuPopUpEdit_, 124, "mnuPopUpCopy", [this] { CopyObjects(); });
    hidden(AddItem(mnuPopUpEdit_, 125, "mnuPopUpPaste", {}));
    AddItem(mnuPopUpEdit_, 126, "mnuPopUpDelete", [this] { DeleteObjects(); });
    AddItem(mnuPopUpEdit_, 127, "mnuPopUpProjectInclude", [this] { IncludeIntoProject(); });
    AddItem(mnuPopUpEdit_, 128, "mnuPopUpProjectExclude", [this] { ExcludeFromProject(); });
    mnuPopUpEdit_->addSeparator();
    AddItem(mnuPopUpEdit_, 129, "mnuPopUpProperties", [this] { ShowProperties(); });
    mnuPopUpEdit_->addSeparator();
    mnuPopUpQueryRep_ = mnuPopUpEdit_->addMenu(QString());
    mnuPopUpQueryRep_->setObjectName("mnuPopUpQueryRep");
    mnuPopUpQueryRep_->setProperty(kCaptionId, 130);

    mnuPopUpList_ = new QMenu(this);
    mnuPopUpList_->setObjectName("mnuPopUpList");
    AddItem(mnuPopUpList_, 133, "mnuPopUpSort1", [this] { Sort(1); });
    AddItem(mnuPopUpList_, 134, "mnuPopUpSort2", [this] { Sort(2); });
    AddItem(mnuPopUpList_, 135, "mnuPopUpNextPage", [this] { NextPage(); });
    AddItem(mnuPopUpList_, 136, "mnuPopUpPrevPage", [this] { PreviousPage(); });

    // The shortcuts work while the grid has the focus, whichever menu shows them.
    for (QMenu* menu : {mnuEdit_, mnuList_})
        for (QAction* action : menu->actions())
            if (!action->shortcut().isEmpty()) addAction(action);
    RebuildQueryMenus();
}

// Menus and actions without a text number are passed over: separators, the two popup menus
// themselves, and entries that carry a text from elsewhere. A submenu has its number on the menu,
// not on its action, so it gets its title when the outer loop reaches it.
void ObjectList::ApplyCaptions() {
    for (QMenu* menu : {mnuEdit_, mnuList_, mnuPopUpEdit_, mnuPopUpList_, mnuEditQueryRep_, mnuPopUpQueryRep_}) {
        if (const QVariant id = menu->property(kCaptionId); id.isValid()) menu->setTitle(Text(id.toInt()));
        for (QAction* action : menu->actions())
            if (const QVariant id = action->property(kCaptionId); id.isValid()) action->setText(Text(id.toInt()));
    }
}

QMenu* ObjectList::MergedMenu() { return mnuEdit_; }

// Null until InitControl has set the process. Callers test for that, so the viewer can exist
// without a host window.
ToolWindowHost* ObjectList::Host() const { return process_ ? &process_->Host() : nullptr; }

// Connects the viewer to its window. The front end has to be set before the texts are loaded, and
// the texts before the captions are applied. A second call with the same process does not set the
// content again or subscribe twice, but it does take the next viewer number.
int ObjectList::InitControl(ToolWindow& process) {
    if (process_ != &process) process.SetContent(this);
    process_ = &process;
    frontEnd_ = &process.refFrontEnd();
    LoadTexts(*frontEnd_);
    ApplyCaptions();
    RebuildQueryMenus();
    repository_ = frontEnd_->Repository();
    // Without a repository there is nothing to subscribe to. Of the events that arrive, only
    // deletions are passed on, with the object's id.
    if (repository_ && !subscription_)
        subscription_ = repository_->Subscribe([this](const RepositoryEvent& event) {
            if (event.kind == RepositoryEventKind::Deleted) OnObjectDeleted(QString::fromStdString(event.objectId));
        });
    process.SetRefObjectID(QString::number(++viewerCounter));
    // A general title until SetRXP replaces it with the name of the query.
    process.SetCaption(Text(513));
    return 0;
}

// Returns -1 to refuse a command and 0 otherwise, also for a command it does not know. Refusal is
// needed because the modal report runs its own event loop, in which the host can still send
// commands while ShowReport is on the stack.
int ObjectList::ExternalCommand(int envId, int param1, int param2, const QVariant&) {
    if (reportShowing_) return -1;
    ToolWindowHost* host = Host();
    switch (envId) {
    case kActivate:
        if (host)
            for (auto command : {kSave, kSaveAs, kPrint}) host->EnableFileCommand(command, true);
        ShowListMenu(true);
        MergeToolButtons(true);
        // The keys reach the result, as the List menu's shortcuts promise.
        grRes_->setFocus();
        break;
    case kDeactivate:
        // Ownership is tested before MergeToolButtons(false) gives the band up. If another window
        // has already taken it, the status field may show that window's text and is left alone.
        if (host && OwnsToolBand()) host->UpdateStatusBar(QString(), 2);
        ShowListMenu(false);
        MergeToolButtons(false);
        break;
    case kFileCommand:
        // Save, Save As and Print all lead to the report. The test takes the whole range from
        // kSave to kPrint, so it depends on the order of these constants. A zero in param1 means
        // no action.
        if (param1 != 0 && param2 >= kSave && param2 <= kPrint) ShowReport();
        break;
    case kQueryClose:
        if (QToolBar* toolbar = ToolBand()) toolband::Release(host, *toolbar, this);
        if (host) host->UpdateStatusBar(QString(), 2);
        ShowListMenu(false);
        break;
    default: break;
    }
    return 0;
}

void ObjectList::ShowListMenu(bool show) {
    // The host shows the Edit menu in its menu bar; the List menu stands
    // beside it, in front of the main window's View menu, while active.
    auto* main = Host() ? qobject_cast<QMainWindow*>(Host()->MainWidget()) : nullptr;
    if (!main) return;
    QMenuBar* bar = main->menuBar();
    // Removed first in both cases, so activating twice does not show the menu twice; removing an
    // action the bar does not hold has no effect.
    bar->removeAction(mnuList_->menuAction());
    if (!show) return;
    QAction* view = nullptr;
    for (QAction* action : bar->actions())
        if (action->menu() && action->menu()->objectName() == QLatin1String("mnuView")) view = action;
    // With no View menu found, view is null and Qt appends the List menu at the end of the bar.
    bar->insertAction(view, mnuList_->menuAction());
}

QToolBar* ObjectList::ToolBand() const { return process_ ? process_->Host().ToolBar() : nullptr; }

bool ObjectList::OwnsToolBand() const { return toolband::Holds(ToolBand(), this); }

// Puts the viewer's buttons on the shared toolbar or takes them off. Nothing happens when the
// viewer has no process, the window has no tool control or the host has no toolbar.
void ObjectList::MergeToolButtons(bool merge) {
    if (!process_ || !process_->refToolControl()) return;
    ToolWindowHost& host = process_->Host();
    QToolBar* toolbar = host.ToolBar();
    if (!toolbar) return;
    if (!merge) {
        toolband::Release(&host, *toolbar, this);
        return;
    }
    // Every button is inserted in front of this same action, so the buttons come out in the order
    // of kToolButtons.
    QAction* before = toolband::Take(host, *toolbar);
    for (const ToolButton& button : kToolButtons) {
        QAction* action = toolband::MakeButton(*toolbar, button.key, queryviewer::ButtonImage(button.key),
                                               Text(button.tooltip));
        const QString key = button.key;
        connect(action, &QAction::triggered, this, [this, key] { OnToolButton(key); });
        toolbar->insertAction(before, action);
    }
    toolband::Show(host, *toolbar, this, Text(512));
    ShowRecordStatus();
}

// Runs the command for a button key, ignoring letter case. A click is dropped when the band no
// longer belongs to this viewer, and an unknown key falls through without effect. Down is Sort(1)
// and Up is Sort(2), as in the menus.
void ObjectList::OnToolButton(const QString& key) {
    if (!OwnsToolBand()) return;
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Query.Refresh", [this] { RefreshQuery(); }},   {"Query.Report", [this] { ShowReport(); }},
        {"Query.Copy", [this] { CopyObjects(); }},       {"Query.Delete", [this] { DeleteObjects(); }},
        {"Query.Down", [this] { Sort(1); }},             {"Query.Up", [this] { Sort(2); }},
        {"Query.Properties", [this] { ShowProperties(); }},
    };
    for (const auto& [name, command] : commands)
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return command();
}

// Fills text 511 with the first record, the last record and the number of rows in the whole
// result, in that order. FillPage sets the first two, so this has to be called after it.
void ObjectList::ShowRecordStatus() {
    if (ToolWindowHost* host = Host())
        host->UpdateStatusBar(QString::fromStdString(Texts().Fill(
                                  511, {std::to_string(firstRecord_), std::to_string(lastRecord_),
                                        std::to_string(result_.RowCount())})),
                              2);
}

// Takes over a query given as XML. Text that does not parse, or whose root element is not exactly
// "query", returns false and leaves the previous query in force. It does not run the query;
// RefreshQuery does that.
bool ObjectList::SetRXP(const QString& queryXml) {
    pugi::xml_document document;
    const QByteArray text = queryXml.toUtf8();
    if (!document.load_buffer(text.constData(), static_cast<std::size_t>(text.size())) ||
        std::string_view(document.document_element().name()) != "query")
        return false;
    // reset makes a deep copy, so rxp_ stays valid when the local document goes out of scope.
    rxp_.reset(document);
    hasRxp_ = true;
    queryXml_ = NodeText(rxp_.document_element());
    if (process_) process_->SetCaption(QueryName());
    return true;
}

QString ObjectList::RXP() const { return hasRxp_ ? QString::fromStdString(NodeText(rxp_.document_element())) : QString(); }

// Empty when no query is set and also when the query has no name attribute.
QString ObjectList::QueryName() const {
    return hasRxp_ ? QString::fromUtf8(rxp_.document_element().attribute("name").value()) : QString();
}

// Uses the objects selected in the workspace; without a host the query is run with an empty list.
void ObjectList::RefreshQuery() {
    ToolWindowHost* host = Host();
    RefreshQuery(host ? host->WorkspaceSelection() : QStringList());
}

// Runs the query for the given ids and shows the first page. The query in rxp_ is kept as it was
// set, so a later refresh can fit it to other objects. Failures end with an empty record set,
// which still goes through the same steps below.
void ObjectList::RefreshQuery(const QStringList& ids) {
    ToolWindowHost* host = Host();
    if (host) host->UpdateStatusBar(QString(), 2);
    // This exit has to stay above the override cursor: Qt stacks these cursors, and each one set
    // needs its restore at the end.
    if (!hasRxp_ || !frontEnd_ || !frontEnd_->Repository()) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    grRes_->setUpdatesEnabled(false);
    model_->Clear();
    const RepositoryModel& model = frontEnd_->Model();
    // The callback decides whether an object of the query fits a type, using the repository model;
    // the number of objects the query starts from comes back in instance.objects.
    const queryviewer::QueryInstance instance = queryviewer::InstantiateQuery(
        rxp_.document_element(), ids, [&](const pugi::xml_node& object, const std::string& type) {
            return repository_query::ObjectMatches(object, type, model);
        });
    repository_query::RecordSet records;
    // A query that starts from none of the objects has no rows.
    if (instance.objects > 0) {
        std::string error;
        try {
            // A query that cannot be run returns no rows and an error text, which is shown; an
            // exception from the repository is silent. In both cases records stays empty. The two
            // limits bound the rows and the steps, and each has its own warning below.
            if (auto rows = repository_query::ExecuteQuery(*frontEnd_->Repository(), instance.text,
                                                           frontEnd_->QueryScope(), error,
                                                           repository_query::kMaxQueryRows,
                                                           repository_query::kMaxQuerySteps))
                records = std::move(*rows);
            else
                DialogService::MessageBox(QString::fromStdString(error), Text(513), {"OK"}, DialogIcon::Critical);
        } catch (const RepositoryError&) {
            // A run that fails reads as no rows.
        }
    }
    FillResultList(records);
    if (records.Truncated())
        DialogService::MessageBox(
            QString::fromStdString(Texts().Fill(530, {std::to_string(records.MaxRows())})), Text(513), {"OK"},
            DialogIcon::Warning);
    if (records.WalkStopped())
        DialogService::MessageBox(
            QString::fromStdString(Texts().Fill(531, {std::to_string(records.MaxSteps())})), Text(513), {"OK"},
            DialogIcon::Warning);
    if (result_.RowCount() > 0) {
        // FillPage reads levels and visibility from queryXml_, so the text that was really run has
        // to be stored before the call. With no rows the text stays as it was and the table stays
        // cleared.
        queryXml_ = instance.text;
        pageSize_ = queryviewer::PageSizeFor(result_.RowCount(), result_.ColumnCount());
        FillPage(1, pageSize_, true);
    }
    grRes_->setUpdatesEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

// Copies the records into result_ as text, with a caption and an alignment for each column. The
// list of types may be shorter than the list of names; a column beyond its end counts as having an
// empty type.
void ObjectList::FillResultList(const repository_query::RecordSet& records) {
    std::vector<queryviewer::ResultColumn> columns;
    const auto& names = records.Columns();
    const auto& types = records.ColumnTypes();
    columns.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString key = QString::fromStdString(names[i]);
        const QString type = i < types.size() ? QString::fromStdString(types[i]) : QString();
        columns.push_back({key, queryviewer::CaptionOfField(key), queryviewer::AlignmentOf(i, type)});
    }
    // A type shows as its caption ("PL/I Include"); the hidden key columns
    // keep the type's name, by which the row's object is found.
    std::vector<bool> typeCaption(names.size(), false);
    // Worked out before SetColumns, because columns is moved away there and its captions can no
    // longer be read afterwards.
    for (std::size_t i = 0; i < names.size() && i < types.size(); ++i)
        typeCaption[i] = types[i] == "TYPE" && !queryviewer::IsKeyCaption(columns[i].caption);
    // Without a repository there is no model to ask, and type names are shown as they are.
    const RepositoryModel* model = frontEnd_ && frontEnd_->Repository() ? &frontEnd_->Model() : nullptr;
    result_.SetColumns(std::move(columns));
    for (std::size_t row = 0; row < records.Size(); ++row) {
        QStringList values;
        values.reserve(static_cast<qsizetype>(names.size()));
        std::size_t column = 0;
        for (const std::string& value : records.Row(row)) {
            // A type that the model does not know, or one with an empty caption, keeps its name in
            // the table. The column counter indexes typeCaption, so a row must not hold more
            // values than there are columns.
            const ModelEntityType* type = model && typeCaption[column] ? model->Entity(value) : nullptr;
            values << QString::fromStdString(type && !type->caption.empty() ? type->caption : value);
            ++column;
        }
        result_.Add(std::move(values));
    }
}

// Shows records first to last, counted from 1 and both included; a first of 0 or a last below
// first empties the table. With setWidths the columns are fitted to their contents, which only a
// new query result asks for, so paging and sorting keep widths the user has set.
void ObjectList::FillPage(std::size_t first, std::size_t last, bool setWidths) {
    if (first == 0 || last < first) {
        model_->Clear();
        return;
    }
    // Raised while page and selection change in several steps, each of which can fire
    // selectionChanged. OnSelectionChanged is then called once at the end, with the flag down and
    // the page complete.
    filling_ = true;
    firstRecord_ = first;
    lastRecord_ = last;
    model_->SetPage(first, last);
    // Each column's level and visibility come from its fetch element in the
    // query text, looked up with the key as a variable (any key is safe).
    pugi::xml_document document;
    document.load_string(queryXml_.c_str());
    pugi::xpath_variable_set variables;
    variables.add("key", pugi::xpath_type_string);
    // Compiled once for all columns; the variable is read at each evaluation, so setting it in the
    // loop is enough.
    const pugi::xpath_query byKey("//*[@as=$key]", &variables);
    levels_.assign(result_.ColumnCount(), 0);
    for (std::size_t k = 0; k < result_.ColumnCount(); ++k) {
        variables.set("key", result_.Columns()[k].key.toStdString().c_str());
        // For a fetch element with tag="2" and visible="False" the column gets level 2 and is
        // hidden. When no element matches, the node is null and its attributes read as empty, so
        // the level is 0 and the column is shown.
        const pugi::xml_node fetch = byKey.evaluate_node(document).node();
        levels_[k] = fetch.attribute("tag").as_int(0);
        const bool hidden = QString::fromUtf8(fetch.attribute("visible").value())
                                .compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
        grRes_->setColumnHidden(static_cast<int>(k), hidden);
        if (setWidths && !hidden) grRes_->resizeColumnToContents(static_cast<int>(k));
    }
    const int rows = model_->rowCount(), columns = model_->columnCount();
    if (rows > 0 && columns > 0) {
        // NoUpdate moves the current cell without touching the selection; the next call then
        // selects the whole page. Afterwards the current column is 0, so Sort has to read its
        // column before it calls FillPage.
        grRes_->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
        grRes_->selectionModel()->select(QItemSelection(model_->index(0, 0), model_->index(rows - 1, columns - 1)),
                                         QItemSelectionModel::ClearAndSelect);
    }
    filling_ = false;
    OnSelectionChanged();
}

// Counts on from the last record shown, while PreviousPage counts back from the first. Both give
// the total row count to the page calculation and do nothing on an empty result.
void ObjectList::NextPage() {
    if (result_.RowCount() == 0) return;
    const auto page = queryviewer::NextPage(lastRecord_, pageSize_, result_.RowCount());
    FillPage(page.first, page.last, false);
    ShowRecordStatus();
}

void ObjectList::PreviousPage() {
    if (result_.RowCount() == 0) return;
    const auto page = queryviewer::PreviousPage(firstRecord_, pageSize_, result_.RowCount());
    FillPage(page.first, page.last, false);
    ShowRecordStatus();
}

// Sorts the whole result, not just the page, by the column of the current cell: 1 marks it Down, 2
// marks it Up. Without a current cell the column is -1 and nothing happens.
void ObjectList::Sort(int index) {
    const int column = grRes_->currentIndex().column();
    if (column < 0 || result_.RowCount() == 0) return;
    // Columns of one caption sort by the first of them.
    const int listColumn = result_.FindColumn(result_.Columns()[column].caption);
    result_.Sort(static_cast<std::size_t>(listColumn), index == 1);
    // The order of all rows has changed, so the view goes back to the first page.
    FillPage(1, pageSize_, false);
    model_->SetMark(column, index == 1 ? SortMark::Down : SortMark::Up);
    const int rows = model_->rowCount();
    // FillPage has moved the current cell to column 0. Putting it back lets a following Sort act
    // on the same column again.
    grRes_->selectionModel()->setCurrentIndex(model_->index(0, column), QItemSelectionModel::NoUpdate);
    grRes_->selectionModel()->select(QItemSelection(model_->index(0, column), model_->index(rows - 1, column)),
                                     QItemSelectionModel::ClearAndSelect);
}

// The first double click on an unmarked column sorts with 1 and marks it Down, the next one finds
// that mark and sorts with 2, and the one after that uses 1 again.
void ObjectList::OnHeaderDoubleClick(int column) {
    if (column < 0 || column >= model_->columnCount()) return;
    // Sort takes its column from the current cell, so the cell has to move to the clicked column
    // first.
    grRes_->selectionModel()->setCurrentIndex(model_->index(0, column), QItemSelectionModel::NoUpdate);
    Sort(model_->Mark(column) == SortMark::Down ? 2 : 1);
}

// Needs frontEnd_ to be set; ShowReport checks that before it calls here.
QString ObjectList::OutputFolder() const {
    return QString::fromStdString(frontEnd_->GetZivoName(FrontEnd::kWorkspaceFolder)) + "/Output";
}

// Writes the result to files in the output folder and then shows it in a modal dialog. It covers
// all rows of result_, not only the page in the table, and a result without columns gives no
// report. When writing fails, the message is shown, no dialog opens and lastReport_ keeps its
// earlier value.
void ObjectList::ShowReport() {
    if (result_.ColumnCount() == 0 || !frontEnd_) return;
    const QString title = queryviewer::ReportTitle(QueryName());
    queryviewer::ReportFiles files;
    QString error;
    if (!queryviewer::WriteReport(result_, title, OutputFolder(), files, error)) {
        DialogService::MessageBox(QString::fromStdString(Texts().Fill(514, {error.toStdString()})), Text(513),
                                  {"OK"}, DialogIcon::Critical);
        return;
    }
    lastReport_ = files.html;
    // While the report is on show the window takes no commands.
    reportShowing_ = true;
    // The dialog lives on the stack and owns its layout, page and buttons, so they go when the
    // method returns.
    QDialog dialog(Host() ? Host()->MainWidget() : this);
    dialog.setObjectName("QueryReport");
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new QTextBrowser(&dialog);
    // The page is built again from result_ in memory, not read back from the file just written.
    page->setHtml(queryviewer::ReportHtml(result_, title));
    layout->addWidget(page);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so the box reports it as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(640, 420);
    // Blocks until the dialog is closed; only then is the flag lowered and ExternalCommand accepts
    // commands again.
    DialogService::ExecModal(dialog, files.html);
    reportShowing_ = false;
}
