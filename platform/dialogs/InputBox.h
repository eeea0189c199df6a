#pragma once
// The one-line input box with limits: the answer's length in bytes (a
// double-byte character counts 2, as the sources and the repository store
// it), an empty answer refused, and the object-name check that keeps OK
// disabled and says why while the text cannot name an object.
#include "dialogs/Export.h"

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct InputBoxOptions {
    QString title;          // empty: the product's name
    QString defaultText;    // trimmed into the field
    int maxBytes = 0;       // 0: no limit
    bool disableEmpty = true;
    int helpContext = 1390000;
    bool isObjectName = false;
};

// Asks modally over the dialog owner; the answer trimmed after OK, the
// empty text after Cancel, Esc or the close button.
ZVDIALOGS_API QString InputBoxLtd(const QString& prompt, const InputBoxOptions& options = {});

// The length of a text in bytes of a double-byte code page.
ZVDIALOGS_API int ByteLength(const QString& text);
// The text without its last characters until it fits `maxBytes`, counted by
// `length` (a code page's own count; ByteLength when none is given).
using ByteCounter = std::function<int(const QString&)>;
ZVDIALOGS_API QString CutToBytes(QString text, int maxBytes, const ByteCounter& length = {});
// True when the text may name an object: no "=", none of the characters
// the box lists, no control character, not "." or "..".
ZVDIALOGS_API bool IsObjectNameAccepted(const QString& text);

// The key filter of text and combo boxes holding mainframe text, called
// with a key press's character code and modifiers: Ctrl+Shift types the
// shift-in character (code 15) for code 9 (Ctrl+Shift+I) and the shift-out
// character (code 14) for any other; Alt alone closes a combo box's list and
// types the code itself (a character composed on the keypad). When it typed,
// the selection is replaced, `key` becomes 0 (the caller drops the key) and
// the result is true.
ZVDIALOGS_API bool CheckSOSI(QWidget& box, int& key, Qt::KeyboardModifiers modifiers);
// Puts CheckSOSI before the key presses of an editable combo box: Ctrl+Shift
// with a key types shift-out (shift-in for Ctrl+Shift+I). Alt is left to the
// dialog's access keys: no character is composed on the keypad here.
ZVDIALOGS_API void InstallSosiKeyFilter(QComboBox& box);

// The box itself ("frmInputBoxLtd"); InputBoxLtd shows one per call.
class ZVDIALOGS_API InputBoxForm final : public QDialog {
    Q_OBJECT
public:
    InputBoxForm(const QString& prompt, const InputBoxOptions& options, QWidget* parent = nullptr);
    // The field's text trimmed (what OK returns).
    QString Answer() const;
    // The message shown while the text is no object name.
    static QString ForbiddenNameMessage();

private:
    void TextChanged();

    InputBoxOptions options_;
    QLabel* message_ = nullptr;
    QLineEdit* text_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool guard_ = false;
};
