/*
 * Puts up the program's message boxes, file and folder choosers, input boxes and modal forms, or
 * lets an installed hook answer them without running the dialog. The owner and the hook are shared
 * by the whole file, and the presence of a hook selects the path in each call. File choices pass
 * through file_check::CheckName on both paths, so a hooked answer meets the same name and
 * overwrite checks as a typed one. Questions raised during such a check go through MessageBox and
 * so reach the hook too.
 */
#include "dialogs/DialogService.h"

#include "dialogs/FileNameCheck.h"
#include "dialogs/MessageBox.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QFileSystemModel>
#include <QTreeView>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtGlobal>

namespace {

// A QPointer turns null when the widget is destroyed, so later dialogs simply have no parent.
QPointer<QWidget> g_owner;
DialogService::Hook g_hook;

const char* const kReplaceQuestion = "%1 already exists.\nDo you wish to overwrite it?";

DialogAnswer AskHook(DialogRequest request) { return g_hook(request); }

// Presses the button of `dialog` captioned `caption`; false when it has none
// that is enabled.
bool PressButton(QDialog& dialog, const QString& caption) {
    // Clicks the real button, so the dialog's own slots run and set its result just as a user's
    // click would. With equal captions the first enabled button found is taken.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->isEnabled() && SameCaption(button->text(), caption)) {
            button->click();
            return true;
        }
    }
    return false;
}

// "description|patterns|..." as the chooser's name filters.
QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Walks the parts in pairs, so a description left without patterns at the end is dropped.
    // "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All (*.*)", with spaces because
    // Qt separates patterns that way.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << QString("%1 (%2)").arg(parts[i].trimmed(), patterns.trimmed());
    }
    return filters;
}

bool ConfirmReplace(const QString& title, const QString& path) {
    // Anything but "Yes" counts as no, including a box that ends without an answer.
    return DialogService::MessageBox(QString::fromLatin1(kReplaceQuestion).arg(path), title, {"Yes", "No"}) ==
           "Yes";
}

// The chooser with the name check at OK: a refused name keeps it open.
class CheckedFileDialog : public QFileDialog {
public:
    CheckedFileDialog(QWidget* owner, const QString& title, int style, bool multi, const QString& filter)
        : QFileDialog(owner, title), style_(style), multi_(multi), filter_(filter) {
        // Qt's own dialog is needed: the child widgets looked up here and in RunFileDialog do not
        // exist in a native one.
        setOption(QFileDialog::DontUseNativeDialog);
        // The bit test binds tighter than ||, so this reads (style & kOpenDialog) || multi: a
        // multiple choice opens files whatever the style says.
        setAcceptMode(style & kOpenDialog || multi ? AcceptOpen : AcceptSave);
        setFileMode(multi ? ExistingFiles : (style & kOpenDialog ? ExistingFile : AnyFile));
        setOption(DontConfirmOverwrite);  // the check asks itself
        setNameFilters(NameFilters(filter));
        // Names, sizes and dates shown whole: the columns take what the
        // shown folder's entries need, again whenever another folder is
        // entered or its entries (and their sizes, read later) come in.
        setViewMode(Detail);
        resize(820, 480);
        // A single-shot timer of zero length merges a burst of model signals into one resize when
        // control returns to the event loop; each start() merely restarts it.
        fitColumns_.setSingleShot(true);
        fitColumns_.setInterval(0);
        connect(&fitColumns_, &QTimer::timeout, this, [this] {
            if (auto* view = findChild<QTreeView*>(QStringLiteral("treeView")))
                for (int column = 0; view->model() && column < view->model()->columnCount(); ++column)
                    view->resizeColumnToContents(column);
        });
        const auto fit = [this] { fitColumns_.start(); };
        connect(this, &QFileDialog::directoryEntered, this, fit);
        if (auto* entries = findChild<QFileSystemModel*>()) {
            connect(entries, &QFileSystemModel::directoryLoaded, this, fit);
            connect(entries, &QAbstractItemModel::rowsInserted, this, fit);
            connect(entries, &QAbstractItemModel::dataChanged, this, fit);
        }
    }
    // Counted from 1, as callers pass it; a filter that is not in the list gives 0, since indexOf
    // returns -1.
    int FilterIndex() const { return int(nameFilters().indexOf(selectedNameFilter())) + 1; }
    QStringList paths;
    QString folder;

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty()) return;
        // An earlier OK may have been refused halfway through its names, leaving some of them
        // here.
        paths.clear();
        for (const QString& path : chosen) {
            const auto outcome = file_check::CheckName(
                style_, multi_, filter_, FilterIndex(), path, directory().absolutePath(),
                [this](const QString& p) { return ConfirmReplace(windowTitle(), p); });
            // Returning without the base accept() is what keeps the chooser open. One refused name
            // rejects the whole choice, and an empty message means that nothing more is shown.
            if (!outcome.accepted) {
                if (!outcome.message.isEmpty())
                    DialogService::MessageBox(outcome.message, windowTitle(), {"OK"});
                return;
            }
            const auto& s = outcome.selection;
            // A selection without a full path is put together from its folder and name. After
            // several files, folder holds that of the last one.
            paths << (s.path.isEmpty() ? QDir(s.folder).filePath(s.name) : s.path);
            folder = s.folder;
        }
        QFileDialog::accept();
    }

private:
    int style_;
    bool multi_;
    QString filter_;
    QTimer fitColumns_;
};

// The hook's answer to a chooser, checked as OK in the chooser would be;
// asked again while a name is refused, until it cancels.
bool HookedFileDialog(const QString& title, int style, bool multi, const QString& filter, QStringList& paths,
                      int& filterIndex, QString& initDir) {
    // Each round sends the same request again, so a hook that repeats a refused name is asked
    // forever; an answer without values is the way out.
    for (;;) {
        DialogRequest request;
        request.kind = multi ? DialogRequest::Kind::MultiFile : DialogRequest::Kind::File;
        request.title = title;
        request.text = filter;
        request.initialFolder = initDir;
        const DialogAnswer answer = AskHook(request);
        if (answer.values.isEmpty()) return false;
        // The hook's filter wins, then the caller's, then the first. With 0 from the hook and 2
        // from the caller, the check uses 2.
        const int index = answer.filterIndex > 0 ? answer.filterIndex : (filterIndex > 0 ? filterIndex : 1);
        QStringList accepted;
        QString folder;
        QString refusal;
        bool refused = false;
        for (const QString& value : answer.values) {
            // The initial folder is passed as the current one for the check, with the process's
            // working directory standing in when none was given.
            const auto outcome = file_check::CheckName(
                style, multi, filter, index, value, initDir.isEmpty() ? QDir::currentPath() : initDir,
                [&](const QString& p) { return ConfirmReplace(title, p); });
            if (!outcome.accepted) {
                refused = true;
                refusal = outcome.message;
                break;
            }
            const auto& s = outcome.selection;
            accepted << (s.path.isEmpty() ? QDir(s.folder).filePath(s.name) : s.path);
            folder = s.folder;
        }
        if (refused) {
            if (!refusal.isEmpty()) DialogService::MessageBox(refusal, title, {"OK"});
            continue;
        }
        // The caller's variables are written only once all names have passed, so a cancelled
        // choice leaves them as they were.
        paths = accepted;
        filterIndex = index;
        initDir = folder;
        return true;
    }
}

bool RunFileDialog(const QString& title, int style, bool multi, const QString& filter, QStringList& paths,
                   int& filterIndex, QString& initDir) {
    if (g_hook) return HookedFileDialog(title, style, multi, filter, paths, filterIndex, initDir);
    CheckedFileDialog dialog(g_owner, title, style, multi, filter);
    if (!initDir.isEmpty()) dialog.setDirectory(initDir);
    const QStringList filters = dialog.nameFilters();
    // filterIndex counts from 1 while the list counts from 0: index 2 selects filters[1]. Zero or
    // less means the first filter, and an index past the end keeps the dialog's default.
    const int shown = filterIndex > 0 ? filterIndex : 1;
    if (shown <= filters.size()) dialog.selectNameFilter(filters[shown - 1]);
    if (!paths.isEmpty()) dialog.selectFile(paths.front());
    if (style & kDisableFileName)
        if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) name->setEnabled(false);
    // paths and folder were filled by CheckedFileDialog::accept, so they are valid only after an
    // accepted run.
    if (dialog.exec() != QDialog::Accepted) return false;
    paths = dialog.paths;
    filterIndex = dialog.FilterIndex();
    initDir = dialog.folder;
    return true;
}

}  // namespace

void DialogService::SetOwner(QWidget* owner) { g_owner = owner; }
QWidget* DialogService::Owner() { return g_owner; }
void DialogService::SetHook(Hook hook) { g_hook = std::move(hook); }
bool DialogService::HasHook() { return bool(g_hook); }
QString DialogService::ProductName() { return QStringLiteral("Zivolt Tessaron"); }

QString DialogService::MessageBox(const QString& text, const QString& title, const QStringList& buttons,
                                  DialogIcon icon) {
    // The box is built even when a hook answers, because the hook receives it in the request and
    // the answer is given by pressing one of its buttons.
    MessBox box(g_owner, title.isEmpty() ? ProductName() : title, text, buttons, icon);
    if (!g_hook) {
        box.exec();
        return box.Result();
    }
    DialogRequest request;
    request.kind = DialogRequest::Kind::Message;
    request.title = box.windowTitle();
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    request.dialog = &box;
    const DialogAnswer answer = AskHook(request);
    // An empty button presses nothing, and an unknown caption only logs a warning. Either way the
    // box's own Result() is returned, which also covers a hook that worked the box directly.
    if (!answer.button.isEmpty() && !PressButton(box, answer.button))
        qWarning("dialog service: the box \"%s\" has no button \"%s\"", qPrintable(request.title),
                 qPrintable(answer.button));
    return box.Result();
}

QString DialogService::QuestionBox(const QString& text, const QString& title, const QStringList& buttons) {
    return MessageBox(text, title, buttons, DialogIcon::Question);
}

bool DialogService::ErrorBox(const QString& title, const QString& description) {
    // An empty description means there is no error: nothing is shown, and the false return tells
    // the caller so.
    if (description.isEmpty()) return false;
    const QString caption = title.isEmpty() ? ProductName() : QString("%1 - %2").arg(ProductName(), title);
    MessageBox(description, caption, {"OK"}, DialogIcon::Critical);
    return true;
}

bool DialogService::FileDialog(const QString& title, int style, const QString& filter, QString& fileName,
                               int& filterIndex, QString& initDir) {
    // A style with neither the open nor the save bit is refused before anything is shown.
    if (!(style & (kOpenDialog | kSaveAsDialog))) return false;
    QStringList paths;
    if (!fileName.isEmpty()) paths << fileName;
    if (!RunFileDialog(title, style, false, filter, paths, filterIndex, initDir) || paths.isEmpty()) return false;
    fileName = paths.front();
    return true;
}

bool DialogService::MultiFileDialog(const QString& title, const QString& filter, QStringList& fileNames,
                                    int& filterIndex, QString& initDir) {
    // The list starts empty, so names already in fileNames are not preselected; they are replaced
    // only on success.
    QStringList paths;
    if (!RunFileDialog(title, kOpenDialog, true, filter, paths, filterIndex, initDir)) return false;
    fileNames = paths;
    return true;
}

bool DialogService::ChooseDirectory(const QString& title, QString& path) {
    QString chosen;
    if (g_hook) {
        DialogRequest request;
        request.kind = DialogRequest::Kind::Directory;
        request.title = title;
        request.initialFolder = path;
        const DialogAnswer answer = AskHook(request);
        if (answer.values.isEmpty()) return false;
        // A relative answer is resolved against the starting folder, while an absolute one stays
        // as it is: "sub" under "/work" becomes "/work/sub".
        chosen = QDir(path).absoluteFilePath(answer.values.front());
    } else {
        chosen = QFileDialog::getExistingDirectory(g_owner, title, path, QFileDialog::DontUseNativeDialog);
    }
    // Both ways of choosing must name an existing folder; otherwise path keeps its old value.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) return false;
    path = QDir::cleanPath(chosen);
    return true;
}

bool DialogService::InputBox(const QString& prompt, const QString& title, QString& text, int maxLength,
                             bool allowEmpty, bool masked) {
    QInputDialog box(g_owner);
    box.setWindowTitle(title.isEmpty() ? ProductName() : title);
    box.setLabelText(prompt);
    if (masked) box.setTextEchoMode(QLineEdit::Password);
    box.setTextValue(text);
    if (auto* edit = box.findChild<QLineEdit*>()) edit->setObjectName(masked ? "edPassword" : "edInput");
    if (auto* edit = box.findChild<QLineEdit*>()) {
        if (maxLength > 0) edit->setMaxLength(maxLength);
        if (!allowEmpty) {
            // Keeps OK disabled while the text is blank; spaces alone count as blank. textChanged
            // reports only later edits, hence the direct call for the initial text.
            auto update = [&box](const QString& value) {
                if (auto* buttons = box.findChild<QDialogButtonBox*>())
                    buttons->button(QDialogButtonBox::Ok)->setEnabled(!value.trimmed().isEmpty());
            };
            QObject::connect(edit, &QLineEdit::textChanged, &box, update);
            update(text);
        }
    }
    if (g_hook) {
        DialogRequest request;
        request.kind = DialogRequest::Kind::Input;
        request.title = box.windowTitle();
        request.text = prompt;
        request.dialog = &box;
        const DialogAnswer answer = AskHook(request);
        if (answer.values.isEmpty()) return false;
        // The hook's value does not pass through the line edit, so the length limit and the blank
        // test are repeated here. With maxLength 3, "abcd" becomes "abc".
        QString value = answer.values.front();
        if (maxLength > 0) value.truncate(maxLength);
        if (!allowEmpty && value.trimmed().isEmpty()) return false;
        text = value;
        return true;
    }
    if (box.exec() != QDialog::Accepted) return false;
    text = box.textValue();
    return true;
}

int DialogService::ExecModal(QDialog& dialog, const QString& text) {
    if (!g_hook) {
        dialog.setWindowModality(Qt::ApplicationModal);
        return dialog.exec();
    }
    DialogRequest request;
    request.kind = DialogRequest::Kind::Form;
    request.title = dialog.windowTitle();
    request.text = text;
    // The dialog has not been shown, so isVisible() would be false for all its buttons;
    // isVisibleTo asks whether a button would appear once the dialog does.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(button) && button->isVisibleTo(&dialog)) request.buttons << button->text();
    request.dialog = &dialog;
    // Clears a result left by an earlier run, so that a button which does not close the dialog
    // reads as rejected.
    dialog.setResult(QDialog::Rejected);
    const DialogAnswer answer = AskHook(request);
    // No answer cancels the form, and so does a caption that matches no enabled button, after a
    // warning. Otherwise the result is whatever the pressed button's slots set.
    if (answer.button.isEmpty()) {
        dialog.reject();
    } else if (!PressButton(dialog, answer.button)) {
        qWarning("dialog service: the dialog \"%s\" has no button \"%s\"", qPrintable(request.title),
                 qPrintable(answer.button));
        dialog.reject();
    }
    return dialog.result();
}
