/*
 * Plays a scenario against a live workbench and prints what its windows show as plain text. The
 * lines go in order through Do, which picks a handler by the first word. Handlers act on the real
 * widgets, by synthetic mouse and key events or by direct calls, and most then let the event loop
 * settle so that the next line meets a finished state. An expected dialog has to be announced
 * before the step that opens it, because it is answered while that step is still running. Between
 * a start and a close the desk exists; without it the commands that need the window are refused.
 */
#include "Driver.h"
#include "BmsDrive.h"
#include "DecisionDrive.h"
#include "DiagramDrive.h"
#include "PopupDrive.h"
#include "PaneDrive.h"
#include "RealWindowDrive.h"
#include "ViewerDrive.h"
#include "ViewsDrive.h"

#include "DialogAnswerer.h"
#include "ModelessWindows.h"
#include "SourceFiles.h"
#include "baselib/DataPath.h"
#include "frontend/desk/startup/Desk.h"
#include "methods/Executor.h"
#include "workspace/FrontEnd.h"

#include <QPushButton>
#include <QAbstractItemView>
#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <stdexcept>
#include <QTreeView>
#include <QTreeWidget>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <Qsci/qsciscintilla.h>

#include <sqlite3.h>

#include <csignal>
#include <unistd.h>

#include "components/ToolWindow.h"
#include "frontend/desk/MainWindow.h"
#include "guikit/ProgressControl.h"

namespace {

// 240000 ms is four minutes. It bounds both forms of waiting for a method in Wait, so a hung run
// ends the scenario with a message instead of blocking it.
constexpr int kMethodTimeoutMs = 240000;

// Lets time pass inside an event loop instead of sleeping, so timers, dialogs, file events and
// repaints are handled meanwhile. Anything in the workbench may have changed when it returns, so
// pointers and indexes taken before it should be fetched again.
void Spin(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A caption as shown: accelerator marks gone, a doubled "&" shown as one.
QString Bare(QString text) { return text.replace(QLatin1String("&&"), QString(QChar(1))).remove(u'&').replace(QChar(1), u'&'); }

// An empty result stands both for an empty widget and for a kind not handled here; FormContents
// relies on that to skip containers and buttons.
QString WidgetText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) return edit->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->toPlainText();
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
    return {};
}

// The rows of a model under `parent`, expanded ones with their children.
void DumpModel(QAbstractItemView& view, const QModelIndex& parent, int depth, QStringList& lines) {
    // The recursion follows the view's state, not the whole model: children of a folded row are
    // not listed, and the row gets a "[+]" instead.
    const QAbstractItemModel* model = view.model();
    // Null for plain lists and tables. Their rows then count as not expanded, so one level is
    // printed and no column is taken as hidden.
    auto* tree = qobject_cast<QTreeView*>(&view);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(parent); ++column) {
            if (tree && tree->isColumnHidden(column)) continue;
            cells << model->index(row, column, parent).data().toString();
        }
        while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
        // Expansion, selection, check state and children are all read from column 0, whatever
        // other columns the row has.
        const QModelIndex index = model->index(row, 0, parent);
        const bool expanded = tree && tree->isExpanded(index);
        const bool selected = view.selectionModel() && view.selectionModel()->isSelected(index);
        const QVariant check = index.data(Qt::CheckStateRole);
        // Rows without a check state get no box at all. A partly checked row prints as "[ ]",
        // unlike a check box of a form, which has "[-]" for that.
        const QString box = !check.isValid() ? QString() : check.toInt() == Qt::Checked ? "[x] " : "[ ] ";
        const QString mark = (selected ? "* " : "  ") + box;
        const QString more = !expanded && model->hasChildren(index) ? " [+]" : "";
        // For example, a selected, unchecked and folded row with children at depth 1, with the
        // cells A and B, prints as "  * [ ] A | B [+]": two blanks of indent, the mark, the box,
        // the cells, the sign for more.
        lines << QString(depth * 2, u' ') + mark + cells.join(" | ") + more;
        if (expanded) DumpModel(view, index, depth + 1, lines);
    }
}

// Unlike DumpModel this goes into all children, folded or not, and keeps empty cells at the end of
// a row. The log is printed this way, so its details show without being opened first.
void DumpTreeWidget(QTreeWidgetItem* item, int depth, QStringList& lines) {
    QStringList cells;
    for (int column = 0; column < item->columnCount(); ++column) cells << item->text(column);
    lines << QString(depth * 2, u' ') + cells.join(" | ");
    for (int i = 0; i < item->childCount(); ++i) DumpTreeWidget(item->child(i), depth + 1, lines);
}

// What a form shows: its labels, fields, boxes and lists, in widget order.
QStringList FormContents(QWidget& form) {
    QStringList lines;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        // Visibility is asked relative to the form. A widget on a hidden page is left out, while
        // the form itself need not be on the screen yet.
        if (!widget->isVisibleTo(&form)) continue;
        // A box whose caption is a label beside it (one that wraps) reads as one box.
        if (auto* label = qobject_cast<QLabel*>(widget); label && qobject_cast<QCheckBox*>(label->buddy())) continue;
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            const char* state = box->checkState() == Qt::Checked ? "[x]" : box->checkState() == Qt::Unchecked ? "[ ]" : "[-]";
            // This is the other half of the buddy rule above: the label beside the box was
            // skipped, so the caption has to come from the box's accessible name, or the line
            // would show a box without words.
            const QString caption = box->text().isEmpty() ? box->accessibleName() : box->text();
            lines << QString("%1 %2%3").arg(state, Bare(caption), box->isEnabled() ? "" : " (disabled)");
        } else if (auto* group = qobject_cast<QGroupBox*>(widget); group && !group->title().isEmpty()) {
            lines << Bare(group->title()) + ":";
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget);
                   view && view->model() && !qobject_cast<QHeaderView*>(view)) {
            // Header views are item views too and are kept out by the condition above; otherwise
            // each list would be followed by a dump of its own header.
            DumpModel(*view, view->rootIndex(), 0, lines);
        } else if (const QString text = WidgetText(widget); !text.isEmpty() && !qobject_cast<QLineEdit*>(widget->parentWidget())) {
            // Texts whose parent is a line edit are passed over, so the inner parts of a field do
            // not appear as lines of their own.
            lines << Bare(text);
        }
    }
    return lines;
}

}  // namespace

Driver::Driver(QString work, QString samples, QString screenshot, QTextStream& out)
    : work_(std::move(work)), samples_(std::move(samples)), screenshot_(std::move(screenshot)), out_(out) {
    // The callbacks capture this driver, so they must not outlive it. The answerer belongs to the
    // driver and is released in the destructor.
    answerer_ = std::make_unique<DialogAnswerer>();
    answerer_->onSeen = [this](const QString& line) { Print("  dialog " + line); };
    answerer_->onUnexpected = [this](const QString& what) { Print("  ! unexpected: " + what); };
    // Only forms are printed in full here; for the other kinds of request the line from onSeen has
    // to do. A single bar marks the form as it came up, the double bar of onShow marks it after
    // some actions.
    answerer_->onRequest = [this](const DialogRequest& request) {
        if (request.kind != DialogRequest::Kind::Form || !request.dialog) return;
        for (const QString& line : FormContents(*request.dialog)) Print("    | " + line);
    };
    // The form after the actions before it: its contents and which buttons
    // can be pressed.
    answerer_->onShow = [this](QDialog& dialog) {
        for (const QString& line : FormContents(dialog)) Print("    || " + line);
        QStringList buttons;
        for (QAbstractButton* button : dialog.findChildren<QPushButton*>())
            if (button->isVisibleTo(&dialog))
                buttons << "[" + Bare(button->text()) + "]" + (button->isEnabled() ? "" : " (off)");
        Print("    || " + buttons.join(u' '));
    };
}

Driver::~Driver() {
    // The order matters: the picture needs a living window, and the desk goes before the answerer,
    // so the answerer is still in place for a dialog that comes up while the desk is taken down. A
    // scenario that closed the workbench itself gets no picture here.
    if (desk_ && !screenshot_.isEmpty()) Screenshot(screenshot_);
    desk_.reset();
    answerer_.reset();
}

// Makes output comparable between runs by masking what differs from run to run. The work folder is
// replaced before the samples folder, so samples kept inside the work folder show as a path under
// $WORK.
QString Driver::Clean(QString text) const {
    // A line break is one, however the text spells it.
    text.replace(work_, "$WORK").replace(samples_, "$SAMPLES").replace("\r\n", "\n");
    // With both patterns "2031-04-05 12:05:09" becomes "yyyy-mm-dd hh:mm:ss". The word boundaries
    // keep longer digit groups such as "112:05:09" from being cut into.
    static const QRegularExpression clock(R"(\b\d\d:\d\d:\d\d\b)");
    static const QRegularExpression date(R"(\b\d{4}-\d\d-\d\d\b)");
    return text.replace(clock, "hh:mm:ss").replace(date, "yyyy-mm-dd");
}

// Cleaning comes before splitting, so that "\r\n" has already become one break. Each line is
// flushed at once, which keeps the output in step with what was done if the process dies in the
// middle.
void Driver::Print(const QString& text) {
    for (const QString& line : Clean(text).split(u'\n')) out_ << line << Qt::endl;
}

// Echoes each line before carrying it out, so whatever it prints stands below it. The first line
// that fails ends the run. Dialogs still expected at the end are reported, but the result stays
// true.
bool Driver::Run(const std::vector<ScriptLine>& lines) {
    for (const ScriptLine& line : lines) {
        out_ << "> " << Clean(line.text) << Qt::endl;
        if (!Do(line)) {
            out_ << "! line " << line.number << " could not be carried out" << Qt::endl;
            return false;
        }
    }
    if (!answerer_->AllAnswered()) Print(QString("! %1 expected dialog(s) never came").arg(answerer_->Pending()));
    return true;
}

// False means that the scenario cannot go on, and Run stops there. An outcome that a user could
// meet, such as a command being unavailable, is printed and still counts as carried out. The verbs
// above the check for the desk also work before `start`.
bool Driver::Do(const ScriptLine& line) {
    const QString& verb = line.words.front();
    const QStringList args = line.words.mid(1);
    if (verb == "start") return Start(args);
    if (verb == "dialog") return ExpectDialog(args);
    if (verb == "screenshot") return Screenshot(args.value(0, screenshot_));
    if (verb == "write") return Write(args);
    if (verb == "symlink") return Symlink(args);
    if (verb == "zip" || verb == "ebcdic") {
        QString error;
        // Both writers take the same arguments, so the verb just selects the function. On failure
        // the message must be set, since success is judged by the empty error text below.
        if (!(verb == "zip" ? WriteZipFile : WriteEbcdicFile)(work_, args, error)) Print("! " + error);
        return error.isEmpty();
    }
    if (!desk_) {
        Print("! the workbench is not running");
        return false;
    }
    // The comma makes the line count as carried out even when the window refuses to close; Close
    // prints that case itself.
    if (verb == "close") return Close(), true;
    if (verb == "action") {
        if (args.size() != 1) return false;
        const bool ran = desk_->Window().RunCommand(args[0]);
        if (!ran) Print("  (not available)");
        Settle();
        return true;
    }
    if (verb == "select" || verb == "expand" || verb == "double-click") return Tree(verb, args.join(u' '));
    if (verb == "drop") {
        desk_->RegisterDroppedFiles(args);
        Settle();
        return true;
    }
    if (verb == "wait") return Wait(args);
    // No return is needed here, as Kill ends the process. The number is that of the scenario line,
    // also when the line was held back by `during-progress`, because the copy made there keeps it.
    if (verb == "kill") Kill(line.number);
    if (verb == "integrity") return CheckIntegrity();
    if (verb == "object") {
        // An object an analysis met a reference to: known without a source,
        // a member of the current project.
        FrontEnd& front = desk_->Front();
        if (args.size() != 2 || !front.Repository()) return false;
        const std::string id = front.Repository()->NewObject(args[0].toStdString(), args[1].toStdString()).id;
        if (!front.CurrentProjectId().empty()) front.Repository()->IncludeInFolder(front.CurrentProjectId(), {id});
        // The object went straight into the repository and not through a command of the window, so
        // the browsers have to be refreshed from here.
        desk_->Window().RefreshBrowsers();
        Settle();
        return true;
    }
    if (verb == "throw") {
        // A command's handler that lets an exception out, as a fault would.
        const std::string what = args.join(u' ').toStdString();
        // The throw is put off to a timer so that it leaves a handler called by the event loop,
        // inside the Settle below. Thrown directly, it would unwind through Do and Run instead.
        QTimer::singleShot(0, &desk_->Window(), [what] { throw std::runtime_error(what); });
        Settle();
        return true;
    }
    if (verb == "during-progress") return DuringProgress(line);
    if (IsPaneVerb(verb, args)) {
        const bool done = PaneCommand(desk_->Window(), verb, args, [this](const QString& text) { Print(text); });
        Settle();
        return done;
    }
    if (verb == "project") return ChooseProject(args.join(u' '));
    if (verb == "dump") return Dump(args), true;
    if (IsRealWindowVerb(verb))
        return RealWindowCommand(verb, args, work_, [this](const QString& text) { Print(text); });
    if (verb == "query") return Query(args);
    if (verb == "type" || verb == "key" || verb == "row") return ToolInput(verb, args);
    if (verb == "cat") return Cat(args.value(0));
    if (verb == "window") {
        QString error;
        if (!ActOnModelessWindow(args, work_, error)) Print("! " + error);
        Settle();
        return error.isEmpty();
    }
    if (verb == "menu" || verb == "header" || verb == "rows" || verb == "delete" || verb == "viewer" ||
        verb == "diagram" || verb == "boxes" || verb == "tool" || verb == "batch" || verb == "bms" || verb == "compare" ||
        verb == "decisions" || verb == "popup" || IsViewsVerb(verb))
        return ViewerInput(verb, args);
    // An unknown verb ends the scenario, so a misspelt line cannot pass unnoticed.
    return false;
}

namespace {
// Finds the tool window whose widget is the active MDI subwindow. The result is null when there is
// no MDI area or when no tool in the process list owns that subwindow, so callers have to check it
// or pass it on as possibly null.
ToolWindow* ActiveToolWindow(MainWindow& window) {
    auto* mdi = window.findChild<QMdiArea*>("MdiArea");
    QMdiSubWindow* active = mdi ? mdi->activeSubWindow() : nullptr;
    for (ToolWindow* tool : window.ActiveProcessList())
        if (tool->Widget() == active) return tool;
    return nullptr;
}
}  // namespace

bool Driver::ToolInput(const QString& verb, const QStringList& args) {
    ToolWindow* tool = ActiveToolWindow(desk_->Window());
    if (!tool) {
        Print("! no active tool window");
        return false;
    }
    if (verb == "row") {
        auto* view = tool->Widget()->findChild<QAbstractItemView*>(args.value(0));
        // Scenarios count rows from 1. A missing or unreadable number becomes 0 and then row -1,
        // which gives an invalid index and ends in the message below.
        const int row = args.value(1).toInt() - 1;
        const QModelIndex index = view && view->model() ? view->model()->index(row, 0, view->rootIndex()) : QModelIndex();
        if (!index.isValid()) {
            Print("! no row " + args.value(1) + " in " + args.value(0));
            return false;
        }
        view->setCurrentIndex(index);
        // The row must be scrolled into view first, since the clicks go to the centre of its
        // visible rectangle. They follow the order a person produces: click, double click,
        // release.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        Settle();
        return true;
    }
    // Typing goes to the text, wherever the focus is in the window; an
    // errors-only window shows no text: there the focused widget takes it.
    QWidget* focus = tool->Widget()->findChild<QsciScintilla*>();
    // The fallbacks go from narrow to wide: the visible editor, the widget that has the focus
    // within the tool window, then the application's focus. The check further down refuses a
    // target outside this tool window, so that keys do not land in another one.
    if (!focus || !focus->isVisibleTo(tool->Widget())) focus = tool->Widget()->focusWidget();
    if (!focus) focus = QApplication::focusWidget();
    if (!focus || !tool->Widget()->isAncestorOf(focus)) return false;
    if (verb == "type") {
        // The words are joined with single blanks, so the spacing typed is that of the joined
        // words.
        QTest::keyClicks(focus, args.join(u' '));
    } else {
        for (const QString& keys : args) {
            // Sequences are sent one by one. If a later one turns out empty, the earlier ones have
            // already taken effect when the line fails.
            const QKeySequence sequence(keys);
            if (sequence.isEmpty()) return false;
            QTest::keySequence(focus, sequence);
        }
    }
    Settle();
    return true;
}

// The active tool window is looked up once, before the command, and may be null. The last branch
// stands for `delete` and catches whatever the others do not, so a verb newly added to the list in
// Do needs its own branch here or it would end up in DeleteCommand.
bool Driver::ViewerInput(const QString& verb, const QStringList& args) {
    const DrivePrint print = [this](const QString& text) { Print(text); };
    ToolWindow* active = ActiveToolWindow(desk_->Window());
    bool done = false;
    if (verb == "menu") done = MenuCommand(desk_->Window(), active, args.join(u' '), print);
    else if (verb == "header") done = HeaderCommand(active, args.join(u' '), print);
    else if (verb == "viewer") done = ViewerCommand(desk_->Window(), args.join(u' '), print);
    else if (verb == "rows") done = RowsCommand(active, args.value(0).toInt(), args.value(1).toInt(), print);
    else if (verb == "diagram") done = DiagramCommand(desk_->Window(), active, args, print);
    else if (verb == "boxes") done = BoxesCommand(active, args.join(u' '), print);
    else if (verb == "tool") done = ToolCommand(desk_->Window(), args.value(0), print);
    else if (verb == "batch") done = BatchCommand(desk_->Window(), args, work_, print);
    else if (IsViewsVerb(verb)) done = ViewsCommand(desk_->Window(), active, verb, args, work_, print);
    else if (verb == "bms") done = (DumpBmsView(active, print), true);
    else if (verb == "compare")
        done = CompareCommand(QString::fromStdString(desk_->Front().GetZivoName(FrontEnd::kWorkspaceFolder)), args.value(0),
                              args.value(1), print);
    else if (verb == "decisions") done = DecisionCommand(args, work_, print);
    else if (verb == "popup") done = PopupCommand(desk_->Window(), active, args, work_, print);
    else done = DeleteCommand(desk_->Window(), args.value(0), args.mid(1).join(u' '), print);
    Settle();
    return done;
}

// A missing file is printed as "(none)" and is no failure, so a scenario can show that nothing was
// written. Blank lines are dropped from the output.
bool Driver::Cat(const QString& relative) {
    const QString folder = QString::fromStdString(desk_->Front().GetZivoName(FrontEnd::kWorkspaceFolder));
    QFile file(QDir(folder).filePath(relative));
    Print("file " + relative + ":");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Print("  (none)");
        return true;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) Print("  " + line);
    return true;
}

bool Driver::Write(const QStringList& args) {
    if (args.isEmpty()) return false;
    // With a repository open, files go into the workspace folder, otherwise into the work folder.
    // The same line therefore lands in different places before and after a workspace is chosen.
    const QString folder =
        desk_ && desk_->Front().Repository() ? QString::fromStdString(desk_->Front().GetZivoName(FrontEnd::kWorkspaceFolder)) : work_;
    QFile file(QDir(folder).filePath(args.front()));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Print("! cannot write " + args.front());
        return false;
    }
    // Every word after the path becomes one line ending in "\n"; a path alone makes an empty file,
    // and old content is replaced.
    for (const QString& line : args.mid(1)) file.write((line + "\n").toUtf8());
    file.close();
    if (!desk_) return true;
    // The program notices the change through the file system's events: an
    // expected question is given time to come.
    Settle();
    // At most 100 rounds of 20 ms, about two seconds, and it stops as soon as no dialog is
    // pending. Running out of time is no error here; Run reports what is still pending at the end.
    for (int round = 0; round < 100 && answerer_->Pending() > 0; ++round) Spin(20);
    return true;
}

// symlink PATH TARGET: a symbolic link at PATH (placed as `write` places a file).
bool Driver::Symlink(const QStringList& args) {
    if (args.size() != 2) return false;
    const QString folder =
        desk_ && desk_->Front().Repository() ? QString::fromStdString(desk_->Front().GetZivoName(FrontEnd::kWorkspaceFolder)) : work_;
    const QString path = QDir(folder).filePath(args[0]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The target goes into the link as written and is not resolved against the folder, so a
    // relative one counts from where the link lies.
    if (!QFile::link(args[1], path)) {
        Print("! cannot link " + args[0]);
        return false;
    }
    return true;
}

bool Driver::Start(const QStringList& arguments) {
    if (desk_) {
        Print("! the workbench is running already");
        return false;
    }
    // The desk is stored before it is started, so the answerer's callbacks and Settle see it
    // during the start. Each path below on which the program ends has to reset it again, or later
    // lines would act on a dead workbench.
    desk_ = std::make_unique<Desk>(QString::fromStdString(DataDirectory()),
                                   QCoreApplication::applicationDirPath() + "/zvanalyze");
    QString error;
    if (!desk_->Start(error)) {
        // As the program does: the box, then the end.
        desk_.reset();
        Desk::ReportStartFailure(error);
        Print("  (the program ended)");
        // A start that fails is an outcome a user can see, so the scenario goes on; commands
        // needing the window are then refused by Do.
        return true;
    }
    // A fixed size keeps the layout and the screenshots from depending on a stored or default
    // window size.
    desk_->Window().resize(1100, 720);
    MethodExecutor& executor = desk_->Executor();
    // Connected before a workspace is chosen, so a run begun from there on is counted. The
    // executor is the context object, so the connections end with it, while the driver they
    // capture lives longer than the desk.
    QObject::connect(&executor, &MethodExecutor::progressed, &executor, [this](int done, int) { verified_ = done; });
    // The count falls back to 0 at the end of a run, so the next run does not start with the old
    // figure. `wait verified` is therefore meant for a run that is still going.
    QObject::connect(&executor, &MethodExecutor::finished, &executor, [this](int) { verified_ = 0; });
    const bool running = desk_->ChooseWorkspace(arguments);
    Settle();
    if (!running) {
        Print("  (the program ended)");
        desk_.reset();
    }
    return true;
}

void Driver::Close() {
    desk_->Window().close();
    Settle();
    // The window may refuse to close, for instance after a question was answered with no. The desk
    // is then kept and the scenario can go on with it.
    if (desk_->Window().isVisible()) {
        Print("  (the window stays open)");
        return;
    }
    desk_.reset();
}

bool Driver::ExpectDialog(const QStringList& words) {
    if (words.isEmpty()) return false;
    // Collects one expectation from the words after the title. For example `dialog Save type Name
    // x press OK` gives the title Save, one action that types x into Name, and the button OK.
    // Actions keep the order of the words. `files`, `folder` and `input` take all the words that
    // follow up to `filter`, so other options must stand before them.
    ExpectedDialog expected;
    expected.match.title = words[0];
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        // Takes the following word and moves the loop's index past it, so that it is not read as
        // an option. At the end of the line it gives an empty text.
        const auto next = [&]() -> QString { return i + 1 < words.size() ? words[++i] : QString(); };
        if (word == "text") expected.match.text = next();
        else if (word == "buttons") expected.match.buttons = next().split(u',');
        else if (word == "type") {
            const QString name = next();
            expected.actions.push_back({DialogAction::Type, name, next()});
        } else if (word == "check") {
            const QString name = next();
            expected.actions.push_back({DialogAction::Check, name, next()});
        } else if (word == "choose") {
            // NAME or NAME=ITEM (an item of a combo box or a tree).
            const QString chosen = next();
            // "Sort=Name" has the sign at 4 and splits into "Sort" and "Name". Without a sign the
            // index is -1, and left(-1) returns the whole text, so the name is complete and the
            // item empty.
            const qsizetype equals = chosen.indexOf(u'=');
            expected.actions.push_back({DialogAction::Choose, chosen.left(equals),
                                        equals < 0 ? QString() : chosen.mid(equals + 1)});
        }
        else if (word == "key") expected.actions.push_back({DialogAction::Key, {}, next()});
        else if (word == "show") expected.actions.push_back({DialogAction::Show, {}, {}});
        else if (word == "shot") expected.actions.push_back({DialogAction::Shot, {}, QDir(work_).absoluteFilePath(next())});
        else if (word == "press") expected.answer.button = next();
        else if (word == "close") expected.answer = {};
        else if (word == "files" || word == "folder" || word == "input") {
            while (i + 1 < words.size() && words[i + 1] != "filter") expected.answer.values << words[++i];
        } else if (word == "filter") expected.answer.filterIndex = next().toInt();
        else {
            Print("! dialog: unknown word " + word);
            // The expectation is dropped as a whole; nothing has been handed to the answerer yet.
            return false;
        }
    }
    answerer_->Expect(std::move(expected));
    return true;
}

bool Driver::Tree(const QString& verb, const QString& path) {
    auto* view = desk_->Window().findChild<QTreeView*>("ZvBrowser");
    if (!view || !view->model()) {
        Print("! no tree browser");
        return false;
    }
    QAbstractItemModel* model = view->model();
    const QModelIndex index = FindTreeNode(*view, path);
    if (!index.isValid()) {
        Print("! no tree node on the path " + path);
        return false;
    }
    view->setFocus();
    if (verb == "expand") {
        view->expand(index);
        // A model that loads its nodes on demand may still hold children back after the view has
        // expanded the node. They are fetched here so that the next path can lead through them.
        if (model->canFetchMore(index)) model->fetchMore(index);
    } else {
        // Scrolling comes first, since the rectangle of a row out of view would put the click
        // beside the viewport.
        view->scrollTo(index);
        view->setCurrentIndex(index);
        if (verb == "double-click") {
            const QPoint centre = view->visualRect(index).center();
            // A person's double click starts with a click.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre);  // the button goes up again
        }
    }
    Settle();
    return true;
}

// Chooses an entry of the project combo as a user does.
bool Driver::ChooseProject(const QString& entry) {
    auto* combo = desk_->Window().findChild<QComboBox*>("cbProjectName");
    const int index = combo ? combo->findText(entry) : -1;
    // A missing combo has already given the index -1, so the null pointer is not reached on the
    // right side.
    if (index < 0 || !combo->isEnabled()) {
        Print("! no project " + entry + " to choose");
        return false;
    }
    combo->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice.
    // Without this line a handler that listens to that signal would not run.
    emit combo->activated(index);
    Settle();
    return true;
}

// Holds a command back until the next progress run starts and carries it out from within that run.
// The line itself returns at once, so it has to stand before the line that starts the run.
bool Driver::DuringProgress(const ScriptLine& line) {
    auto* progress = desk_->Window().findChild<ProgressControl*>("Progress");
    if (!progress || line.words.size() < 2) return false;
    ScriptLine inner = line;
    inner.words.removeFirst();
    inner.text = inner.words.join(u' ');
    // Only the first line held back makes the connection; later ones join the list and are played
    // by the same start signal, in their order.
    if (duringProgress_.empty()) {
        // The handler has to disconnect itself, but its handle exists only after connect has
        // returned. The shared pointer gives the lambda a place where the handle is filled in
        // afterwards.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(progress, &ProgressControl::started, progress, [this, connection, progress] {
            QObject::disconnect(*connection);
            // Runs inside the run's first turn for pending events.
            QTimer::singleShot(0, progress, [this] {
                // The list is emptied before it is played, so a held-back line that is itself a
                // `during-progress` begins a new list and a new connection. A failure in here is
                // printed but does not stop the scenario.
                for (const ScriptLine& pending : std::exchange(duringProgress_, {})) {
                    out_ << "> (during the run) " << Clean(pending.text) << Qt::endl;
                    if (!Do(pending)) out_ << "! line " << pending.number << " could not be carried out" << Qt::endl;
                }
            });
        });
    }
    duringProgress_.push_back(std::move(inner));
    return true;
}

bool Driver::Wait(const QStringList& words) {
    const QString what = words.value(0);
    MethodExecutor& executor = desk_->Executor();
    if (what == "verified") {
        // wait verified N: until the running verify has reported N sources.
        bool ok = false;
        const int count = words.value(1).toInt(&ok);
        if (!ok) return false;
        QElapsedTimer clock;
        clock.start();
        while (verified_ < count && executor.IsRunning() && clock.elapsed() < kMethodTimeoutMs) Spin(5);
        // The loop also ends when the run finishes or the time is up, so the count is checked
        // again to tell these cases apart.
        if (verified_ < count) {
            Print(QString("! the verify reported %1 source(s), not %2").arg(verified_).arg(count));
            return false;
        }
        return true;
    }
    if (what != "method") {
        bool ok = false;
        // Anything but `verified` and `method` has to be a number of milliseconds; other text
        // fails the line.
        const int milliseconds = what.toInt(&ok);
        if (!ok) return false;
        Spin(milliseconds);
        return true;
    }
    // If nothing is running there is nothing to wait for. No events are handled between this check
    // and the loop, so the finished signal cannot slip by before it is connected.
    if (executor.IsRunning()) {
        QEventLoop loop;
        QObject::connect(&executor, &MethodExecutor::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kMethodTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        // The loop was left either by the signal or by the timer; a run still going means it was
        // the timer.
        if (executor.IsRunning()) {
            Print("! the method did not end in time");
            return false;
        }
    }
    Settle();
    return true;
}

void Driver::Kill(int lineNumber) {
    // The next process starts after this line.
    QFile resume(QDir(work_).filePath(kResumeFile));
    if (resume.open(QIODevice::WriteOnly | QIODevice::Truncate)) resume.write(QByteArray::number(lineNumber));
    resume.close();
    Print("  (the workbench ends by SIGKILL)");
    // SIGKILL gives the process no chance to empty its buffers, so both the text stream and the C
    // streams are flushed first.
    out_.flush();
    std::fflush(nullptr);
    ::kill(::getpid(), SIGKILL);
    std::abort();  // not reached
}

// The workspace repository's own checks: its pages and indexes, and the
// references between its tables.
bool Driver::CheckIntegrity() {
    const std::string path =
        desk_->Front().GetZivoName(FrontEnd::kWorkspaceFolder) + "/" + FrontEnd::kRepositoryFile;
    sqlite3* db = nullptr;
    // Opened for reading only, on a connection of its own, so the check cannot alter the
    // repository while the workbench has it open.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Print(QString("! cannot open the repository: ") + sqlite3_errmsg(db));
        // SQLite normally hands out a handle even when opening fails. It carries the message, so
        // it is closed after the message has been read.
        sqlite3_close(db);
        return false;
    }
    QStringList findings;
    for (const char* check : {"PRAGMA integrity_check", "PRAGMA foreign_key_check"}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, check, -1, &statement, nullptr) != SQLITE_OK) {
            // A check that cannot be prepared counts as a finding, so it cannot pass for a good
            // result.
            findings << QString("%1: %2").arg(check, sqlite3_errmsg(db));
            continue;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList cells;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
            // A good integrity_check returns one row reading "ok", and foreign_key_check returns
            // no row when all is well. Any other row is therefore a finding.
            if (cells != QStringList{"ok"}) findings << cells.join(' ');
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    Print("integrity: " + (findings.isEmpty() ? QString("ok") : findings.join("; ")));
    // Findings are output for the scenario's reader and do not stop the run; only a repository
    // that cannot be opened does.
    return true;
}

void Driver::Settle() {
    // Deferred commands, timers and the window's updates after the event.
    for (int round = 0; round < 50; ++round) {
        // Spins before it looks, so that an event just sent has had a chance to queue its deferred
        // command. The rounds end at about one second even if something stays pending, and the
        // desk may be gone by then.
        Spin(20);
        if (!desk_ || desk_->Postponed().Pending() == PostponedCommands::kNone) break;
    }
    Spin(50);
}

void Driver::Dump(const QStringList& what) {
    // These parts are printed, in this order, when `dump` names none. The other parts handled
    // below come only when asked for, so a new one can be added without changing existing output.
    static const QStringList kAll = {"caption", "menus", "tree", "list", "info", "log", "status", "dialogs", "files"};
    ToolWindow* activeTool = ActiveToolWindow(desk_->Window());
    MainWindow& window = desk_->Window();
    for (const QString& part : what.isEmpty() ? kAll : what) {
        if (part == "caption") {
            Print("caption: " + window.windowTitle());
        } else if (part == "menus") {
            for (QAction* top : window.menuBar()->actions()) {
                if (!top->menu() || !top->isVisible()) continue;
                QStringList items;
                for (QAction* item : top->menu()->actions()) {
                    if (!item->isVisible()) continue;
                    if (item->isSeparator()) items << "-";
                    else items << Bare(item->text()) + (item->isEnabled() ? "" : " (off)") + (item->menu() ? " >" : "");
                }
                Print(QString("menu %1: %2").arg(Bare(top->text()), items.join(" | ")));
            }
        } else if (part == "tree" || part == "list") {
            auto* view = window.findChild<QAbstractItemView*>(part == "tree" ? "ZvBrowser" : "ZvBrowserLst");
            Print(part + ":");
            if (!view || !view->model() || !view->isVisibleTo(&window)) {
                Print("  (not shown)");
                continue;
            }
            QStringList lines;
            DumpModel(*view, view->rootIndex(), 1, lines);
            for (const QString& line : lines) Print(line);
        } else if (part == "info") {
            auto* info = window.findChild<QWidget*>("BrowserHint");
            Print("object information:");
            if (info && info->isVisibleTo(&window))
                for (const QString& line : WidgetText(info).split(u'\n')) Print("  " + line);
        } else if (part == "log") {
            Print("log:");
            if (auto* log = window.findChild<QTreeWidget*>("Log")) {
                QStringList lines;
                for (int i = 0; i < log->topLevelItemCount(); ++i) DumpTreeWidget(log->topLevelItem(i), 1, lines);
                for (const QString& line : lines) Print(line);
            }
        } else if (part == "status") {
            QStringList panes;
            for (int pane = 1; pane <= 3; ++pane)
                if (auto* widget = window.findChild<QWidget*>(QString("StatusPane%1").arg(pane)))
                    panes << WidgetText(widget);
            Print("status: " + panes.join(" | "));
        } else if (part == "projects") {
            auto* combo = window.findChild<QComboBox*>("cbProjectName");
            QStringList entries;
            // The test of the combo in the loop condition lets a missing one print as an empty
            // list. The current entry stands in brackets.
            for (int i = 0; combo && i < combo->count(); ++i)
                entries << (i == combo->currentIndex() ? "[" + combo->itemText(i) + "]" : combo->itemText(i));
            Print("projects: " + entries.join(" | "));
        } else if (part == "dialogs") {
            Print(QString("dialogs seen: %1").arg(answerer_->Seen().size()));
        } else if (part == "files") {
            Print("files:");
            const QString folder = QString::fromStdString(desk_->Front().GetZivoName(FrontEnd::kWorkspaceFolder));
            if (folder.isEmpty()) continue;
            QStringList files;
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // SQLite's companion files come and go with its connections, so listing them would
                // make the output depend on timing.
                if (!path.endsWith("-wal") && !path.endsWith("-shm")) files << QDir(folder).relativeFilePath(path);
            }
            // The directory iterator promises no order, so the names are sorted to give the same
            // list on each run.
            files.sort();
            for (const QString& file : files) Print("  " + file);
        } else if (part == "windows") {
            Print("tool windows:");
            for (ToolWindow* tool : window.ActiveProcessList())
                Print(QString("  %1%2 [%3 %4]")
                          .arg(tool == activeTool ? "* " : "", tool->Caption(),
                               tool->refAction() ? tool->refAction()->id : tool->ProgID(),
                               tool->refAction() ? tool->refAction()->param : QString()));
        } else if (part == "toolband") {
            QToolBar* band = window.ToolBar();
            QStringList buttons;
            for (QAction* action : band->actions())
                if (action->isVisible() && !action->isSeparator() && !action->objectName().isEmpty() &&
                    action->objectName() != "Status")
                    buttons << action->objectName() + (action->isEnabled() ? "" : " (off)");
            Print(QString("tool band%1: %2").arg(band->isVisibleTo(&window) ? "" : " (hidden)", buttons.join(" | ")));
        } else if (part == "editor") {
            auto* edit = activeTool ? activeTool->Widget()->findChild<QsciScintilla*>() : nullptr;
            if (!edit) {
                Print("editor: (none)");
                continue;
            }
            int line = 0, column = 0;
            edit->getCursorPosition(&line, &column);
            QStringList marked;
            // Scintilla counts lines and columns from 0 and the output from 1. The markers of a
            // line come as a bit mask, so any value but 0 means that at least one is set.
            for (int l = 0; l < edit->lines(); ++l)
                if (edit->markersAtLine(l) != 0) marked << QString::number(l + 1);
            // A view scrolled sideways hides the lines' first columns.
            const long offset = edit->SendScintilla(QsciScintilla::SCI_GETXOFFSET);
            Print(QString("editor: line %1 col %2%3%4 marked [%5]%6")
                      .arg(line + 1)
                      .arg(column + 1)
                      .arg(edit->isModified() ? " modified" : "", edit->isReadOnly() ? " read-only" : "",
                           marked.join(' '), offset ? QString(" scrolled %1 px to the right").arg(offset) : QString()));
        } else if (part == "selection" || part == "colours" || part == "text") {
            auto* edit = activeTool ? activeTool->Widget()->findChild<QsciScintilla*>() : nullptr;
            for (const QString& line : edit ? DescribePane(*edit, part) : QStringList{part + ": (none)"}) Print(line);
        } else if (part == "recent") {
            auto* recent = window.findChild<QMenu*>("mnuFileEditRecent");
            Print(QString("recent sources%1:").arg(recent && recent->isEnabled() ? "" : " (off)"));
            for (QAction* item : recent ? recent->actions() : QList<QAction*>())
                Print("  " + Bare(item->text()) + (item->isEnabled() ? "" : " (off)"));
        } else if (part == "errors") {
            auto* view = activeTool ? activeTool->Widget()->findChild<QAbstractItemView*>("ErrorListView") : nullptr;
            Print("errors:");
            if (!view || !view->model() || !view->isVisibleTo(activeTool->Widget())) {
                Print("  (not shown)");
                continue;
            }
            QStringList lines;
            DumpModel(*view, view->rootIndex(), 1, lines);
            for (const QString& line : lines) Print(line);
        } else if (DumpPanePart(window, part, [this](const QString& text) { Print(text); })) {
        } else if (part == "grid") {
            DumpGrids(window.ActiveProcessList(), activeTool, [this](const QString& text) { Print(text); });
        } else {
            // An unknown part is named in the output, and the remaining parts are still dumped.
            Print("! dump: nothing called " + part);
        }
    }
}

bool Driver::Screenshot(const QString& file) {
    if (file.isEmpty()) return true;  // no file named here or on the command line
    if (!desk_) return false;
    // A relative name is placed in the work folder, while an absolute one, such as the command
    // line's, is kept. The grab below renders the main window with its children; separate dialogs
    // are not in the picture.
    const QString path = QDir(work_).absoluteFilePath(file);
    if (!desk_->Window().grab().save(path, "PNG")) {
        Print("! cannot write " + path);
        return false;
    }
    return true;
}

bool Driver::Query(const QStringList& words) {
    const QString database = QString::fromStdString(desk_->Front().GetZivoName(FrontEnd::kWorkspaceFolder)) + "/" +
                             FrontEnd::kRepositoryFile;
    QProcess host;
    host.start(QCoreApplication::applicationDirPath() + "/zvanalyze", {"query", "--workspace", database});
    // Blocks for up to a minute without running the event loop, so the workbench stands still
    // meanwhile. A program that does not start or does not end in time fails the line.
    if (!host.waitForFinished(60000)) return false;
    // With words, the lines holding one of them.
    for (const QString& line : QString::fromUtf8(host.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        if (words.isEmpty() || std::any_of(words.begin(), words.end(), [&](const QString& w) { return line.contains(w); }))
            Print("  " + line);
    // The program's exit code alone decides. A filter that matches no line prints nothing and
    // still succeeds.
    return host.exitCode() == 0;
}
