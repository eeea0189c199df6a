#pragma once
// The dialog service: every message box, file chooser and modal dialog of the
// workbench is shown through here, so they look and behave alike (owned by
// the main window, texts as plain text, Cancel on Esc) and so that a test or
// the scenario driver can answer them through one hook instead of a person.
#include "dialogs/Export.h"

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

enum class DialogIcon { None, Information, Question, Warning, Critical };

// Flags of FileDialog, combined with |.
enum FileOpenStyle : int {
    kOpenDialog = 1,       // the file must exist and be readable
    kSaveAsDialog = 2,     // the file must be writable; replacing asks first
    kDisableFileName = 4,  // the name box is disabled: pick from the list only
};

// What a hook sees of a dialog about to be shown.
struct DialogRequest {
    enum class Kind { Message, File, MultiFile, Directory, Input, Form };
    Kind kind = Kind::Message;
    QString title;
    QString text;         // the prompt of a box; the filter of a file dialog
    QStringList buttons;  // captions as given ("&Yes", "Cancel", ...)
    DialogIcon icon = DialogIcon::None;
    // The dialog itself (a box or a form), alive and filled but not shown
    // modally: a hook may look at it, type into it, toggle its check boxes
    // (send keys) before it answers. Null for file and directory choosers.
    QDialog* dialog = nullptr;
    QString initialFolder;  // file and directory choosers
};

// A hook's answer.
struct DialogAnswer {
    // The caption of the button to press (compared without '&' and case);
    // empty closes the dialog without a button (title-bar close).
    QString button;
    // File and directory choosers and input boxes: the paths chosen (full,
    // or relative to the request's initial folder) or the text typed. No
    // path closes a chooser as Cancel.
    QStringList values;
    int filterIndex = 0;  // 0 keeps the one shown
};

class ZVDIALOGS_API DialogService {
public:
    // The window that owns every dialog (the main window); may be null.
    static void SetOwner(QWidget* owner);
    static QWidget* Owner();

    // Answers dialogs instead of a person while set (tests, the scenario
    // driver). Called on the GUI thread for every dialog, nested ones too.
    using Hook = std::function<DialogAnswer(const DialogRequest&)>;
    static void SetHook(Hook hook);
    static bool HasHook();

    // A box with the text, the icon and one button per caption, in order.
    // A caption "Cancel" (any case, '&' ignored) is pressed by Esc; without
    // one Esc presses the last button. A caption "OK" is the default button
    // (Enter presses it), else the first one.
    // Returns the caption pressed as given, empty when the box was closed.
    static QString MessageBox(const QString& text, const QString& title, const QStringList& buttons,
                              DialogIcon icon = DialogIcon::Warning);
    // The same with the question picture.
    static QString QuestionBox(const QString& text, const QString& title, const QStringList& buttons);
    // An error box: "PRODUCT - title" (or the product alone for an empty
    // title), the description and an OK button; nothing for an empty
    // description. Returns true when a box was shown.
    static bool ErrorBox(const QString& title, const QString& description);

    // The file chooser. `filter` is "description|patterns|description|..."
    // with patterns separated by ';'; `filterIndex` counts entries from 1
    // (0 shows the first). After OK (true): `fileName` the full path,
    // `filterIndex` the entry in use, `initDir` the file's folder. False
    // after Cancel, and for a style with neither kOpenDialog nor
    // kSaveAsDialog; the arguments are then unchanged.
    static bool FileDialog(const QString& title, int style, const QString& filter, QString& fileName,
                           int& filterIndex, QString& initDir);
    // An open dialog with multiple selection: `fileNames` becomes the full
    // paths chosen, in the dialog's order.
    static bool MultiFileDialog(const QString& title, const QString& filter, QStringList& fileNames,
                                int& filterIndex, QString& initDir);
    // A folder chooser; false on Cancel (`path` unchanged).
    static bool ChooseDirectory(const QString& title, QString& path);
    // A one-line input box; false on Cancel. An empty text is refused while
    // `allowEmpty` is false. `masked` shows what is typed as dots (passwords).
    static bool InputBox(const QString& prompt, const QString& title, QString& text, int maxLength = 0,
                         bool allowEmpty = false, bool masked = false);

    // Any other modal dialog of the workbench (a form made by its caller):
    // shown modally over the owner, or handed to the hook, which answers by
    // a button caption (pressed) or empty (rejected). Returns the dialog's
    // result (QDialog::Accepted or Rejected).
    static int ExecModal(QDialog& dialog, const QString& text = {});

    // The product's name shown in titles ("Zivolt Tessaron").
    static QString ProductName();
};
