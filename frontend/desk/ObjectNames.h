#pragma once
// Names of new projects and objects: the check the name dialog runs at every
// keystroke (characters, reserved device names, 48 bytes, a name already
// used), and the dialog itself, which asks for a name and, for a new object,
// its entity type. The dialog never writes to the repository.
#include "dialogs/InputBox.h"
#include "frontend/desk/Export.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class FrontEnd;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace names {

constexpr int kMaxNameBytes = 48;

// "NUL", "CON", "PRN", "AUX", "COM1".."COM9", "LPT1".."LPT9": the whole text,
// in any letter case.
ZIVODESK_API bool IsReservedName(const QString& text);

enum class Verdict { Empty, Refused, Used, Free };

struct Rules {
    bool allowExtension = true;   // single dots allowed (never "..")
    bool preserveFolders = false; // '/' (or '\\') separates folder parts
};

// The one form of a name: trimmed, and for a type that keeps folders its
// parts joined by '/' as registration names them ("sub/a/P.pli").
ZIVODESK_API QString Canonical(const QString& name, const Rules& rules);

// The verdict on a name (in its canonical form, one final "." dropped);
// `used` says whether the repository holds an object of that name with a
// source.
ZIVODESK_API Verdict Check(const QString& name, const Rules& rules, const std::function<bool(const QString&)>& used);

// How many bytes a name takes in the ANSI code page of `locale` (a
// character the page lacks is its one-byte substitute); without a code page
// for the locale (0: the workspace names none), the input box's count, a
// double-byte character two.
ZIVODESK_API ByteCounter NameBytesIn(int32_t locale);
// The name cut to at most kMaxNameBytes bytes as `bytes` counts them, at a
// character boundary.
ZIVODESK_API QString CutToLimit(const QString& name, const ByteCounter& bytes);

}  // namespace names

// Asks for the name of a new object of one of the LEGACY entity types (the
// type follows the extension typed until the user picks one), or of a new
// project ("FOLDER"). Shown through the window's dialogs; Accepted with a
// name that passed the check.
class ZIVODESK_API ObjectNameDialog final : public QDialog {
    Q_OBJECT
public:
    // `type`: the preselected entity type ("FOLDER" for a project; empty:
    // the first type of the list).
    ObjectNameDialog(FrontEnd& frontEnd, const QString& type, bool showTypes, QWidget* parent = nullptr);
    // The name chosen, in its canonical form.
    QString Name() const;
    QString Type() const { return type_; }
    // The save-as mode: the field starts with `name` (checked at once), and
    // a name already used may be confirmed after the warning.
    void SetSaveAs(const QString& name);

private:
    void CheckName();
    void TakeTypeFromList();
    names::Rules RulesOfType() const;
    bool Used(const QString& name) const;

    FrontEnd& frontEnd_;
    ByteCounter nameBytes_;  // in the workspace locale's code page
    QString type_, typeLabel_;
    QLineEdit* input_ = nullptr;
    QComboBox* types_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool pickedByHand_ = false, updating_ = false, override_ = false;
};

// Makes a new object of `type` named `name`: its source file in the type's
// source folder from the type's template (data: options/Sources/TYPE.txt,
// every "%1" the name without its extension; no template gives an empty
// file), the repository object (an existing one of that name without a
// source takes the source; one with a source refuses the name, its file
// untouched), membership in the current project, the log entries and the
// language component's hook (`projectView`: the browser shows the current
// project, not the whole workspace). The object's id, or empty with `error` set.
ZIVODESK_API QString CreateNewObject(FrontEnd& frontEnd, const QString& type, const QString& name, bool projectView,
                                     QString& error);
