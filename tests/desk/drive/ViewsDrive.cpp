/*
 * Runs the scenario verbs for target views, object pages, the desktop recorder, registration and
 * exported files, and reports through the caller's print callback. ViewsCommand picks a branch by
 * verb; the view verbs search below the active window's widget each time, so they act on whatever
 * control is there at that moment. One recorder is shared by the commands, so its answer and its
 * collected paths carry over from one command to the next. A false result comes from a link that
 * is not found or a registration that does not return rOK; a dump with nothing to show still
 * succeeds.
 */
#include "ViewsDrive.h"

#include "components/ToolWindow.h"
#include "controls/commonview/ViewControl.h"
#include "controls/targetview/TargetViewControl.h"
#include "frontend/desk/MainWindow.h"
#include "guikit/DesktopOpener.h"
#include "repository/ObjectModel.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QListWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>

#include <utility>

namespace {

// Stands in for the desktop while the driver runs: nothing is started.
RecordingDesktop g_desktop;

QString Relative(const QString& work, const QString& path) { return QDir(work).relativeFilePath(path); }

// A null window and a window without a target view end in the same one-line report, so a scenario
// may dump at any moment.
void DumpTargets(ToolWindow* active, const QString& work, const DrivePrint& print) {
    auto* view = active ? active->Widget()->findChild<targetview::TargetViewControl*>() : nullptr;
    if (!view) return print("targets: (no target view)");
    print("targets of " + active->Caption() + ":");
    QListWidget& list = view->ListView();
    for (int row = 0; row < list.count(); ++row)
        print(QString("  %1%2").arg(row == list.currentRow() ? "* " : "", list.item(row)->text()));
    // Paths are printed relative to the work folder so that the output is the same wherever that
    // folder lies: with work /tmp/w, /tmp/w/out/a.txt prints as out/a.txt.
    print("  shown: " + (view->ShownPath().isEmpty() ? QString("(placeholder)") : Relative(work, view->ShownPath())) +
          (view->Pane().ReadOnly() ? " read-only" : "") + (view->SourcePaneShown() ? "" : " (pane hidden)"));
}

commonview::ViewControl* Page(ToolWindow* active) {
    return active ? active->Widget()->findChild<commonview::ViewControl*>() : nullptr;
}

void DumpPage(ToolWindow* active, const DrivePrint& print) {
    commonview::ViewControl* view = Page(active);
    if (!view) return print("page: (no object page)");
    print("page " + view->Location() + ":");
    for (QTextBlock block = view->Page().document()->begin(); block.isValid(); block = block.next()) {
        QString line;
        // A fragment is a run of text with one character format, so a link is split from the plain
        // text around it: "See PAYROLL now" with PAYROLL linked prints as "See [PAYROLL] now".
        for (auto it = block.begin(); !it.atEnd(); ++it)
            line += it.fragment().charFormat().isAnchor() ? "[" + it.fragment().text() + "]" : it.fragment().text();
        if (!line.trimmed().isEmpty()) print("  " + line.trimmed());
    }
}

// The first link in document order whose whole text equals the argument wins, upper and lower case
// being distinct. Without a page the loop starts at an invalid block and falls through to the "no
// link" report.
bool FollowLink(ToolWindow* active, const QString& text, const DrivePrint& print) {
    commonview::ViewControl* view = Page(active);
    for (QTextBlock block = view ? view->Page().document()->begin() : QTextBlock(); block.isValid();
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor() && it.fragment().text() == text) {
                view->OpenLink(it.fragment().charFormat().anchorHref());
                // Leaves both loops at once, so the block and the fragment iterator are not used
                // again after the link has been opened.
                return true;
            }
    print("! no link " + text);
    return false;
}

}  // namespace

// Keep this list in step with ViewsCommand: its last branch takes whatever verb is left over as
// "exported", so a verb added only here would list files.
bool IsViewsVerb(const QString& verb) {
    return verb == "targets" || verb == "page" || verb == "link" || verb == "desktop" || verb == "exported" ||
           verb == "register";
}

bool ViewsCommand(MainWindow& window, ToolWindow* active, const QString& verb, const QStringList& args, const QString& work,
                  const DrivePrint& print) {
    if (verb == "targets") return DumpTargets(active, work, print), true;
    if (verb == "page") return DumpPage(active, print), true;
    // The arguments are joined again with single spaces, so a link text of several words can be
    // matched.
    if (verb == "link") return FollowLink(active, args.join(u' '), print);
    // This test has to come before the plain "desktop" branch, which accepts the verb with any
    // arguments and would print a dump instead.
    if (verb == "desktop" && args.value(0) == "without-programs") {
        // A desktop with no program for the help page: it shows in the program's own window.
        g_desktop.answer = false;
        return true;
    }
    if (verb == "desktop") {
        print("desktop was handed:" + QString(g_desktop.handed.isEmpty() ? " nothing" : ""));
        // The exchange empties the record while reading it, so the next dump shows only what was
        // handed over since; the "nothing" check above must therefore come first.
        for (const QString& path : std::exchange(g_desktop.handed, {})) print("  " + Relative(work, path));
        return true;
    }
    if (verb == "register") {
        const QFileInfo file(args.value(1));
        RegistrationService registration;
        FrontEnd& frontEnd = window.Front();
        const unsigned result = registration.RegisterEx(frontEnd, args.value(0).toStdString(),
                                                        file.fileName().toStdString(),
                                                        file.absoluteFilePath().toStdString());
        // The new object's id is read only after a successful registration, and the object is then
        // put into the current project.
        if (result == rOK)
            frontEnd.Repository()->IncludeInFolder(frontEnd.CurrentProjectId(), {registration.RegisteredObjectId()});
        print(QString("registered %1: %2").arg(file.fileName()).arg(result == rOK ? "ok" : QString::number(result)));
        return result == rOK;
    }
    const QString folder = QDir(work).filePath(args.value(0));
    QStringList files;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting keeps the dump the same from run to run.
    files.sort();
    print("files below " + args.value(0) + ":" + QString(files.isEmpty() ? " none" : ""));
    for (const QString& file : files) print("  " + file);
    return true;
}
