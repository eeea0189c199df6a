/*
 * Provides a one-line input box with a byte limit and a name check, and a key filter that types
 * shift-in and shift-out characters into combo boxes. InputBoxLtd makes the form, runs it through
 * DialogService and returns the trimmed field after OK. In the form, each edit reaches
 * TextChanged, which cuts the text, sets the message and enables or disables OK. The key filter is
 * independent of the form: it turns a key press into a character code and leaves the typing to
 * CheckSOSI.
 */
#include "dialogs/InputBox.h"

#include "baselib/String.h"
#include "dialogs/DialogService.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The characters the box names; a control character is refused as well.
constexpr QStringView kForbidden = u"/\\:*?\"<>|,={}[]";

}  // namespace

// Counts per UTF-16 unit, so a surrogate pair is judged as two units. Two single-byte letters and
// one double-byte character make 4.
int ByteLength(const QString& text) {
    int bytes = 0;
    for (const QChar c : text) bytes += IsDoubleByte(c.unicode()) ? 2 : 1;
    return bytes;
}

QString CutToBytes(QString text, int maxBytes, const ByteCounter& length) {
    if (maxBytes <= 0) return text;
    const auto bytes = [&](const QString& part) { return length ? length(part) : ByteLength(part); };
    // A code page's bytes add up character by character: the whole text is
    // counted once, then each character dropped.
    int total = bytes(text);
    while (total > maxBytes && !text.isEmpty()) {
        // Both halves of a surrogate pair go together, so no lone half is left at the end. With a
        // limit of 3, two letters and a double-byte character (4 bytes) shrink to the two letters.
        const qsizetype last = text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1;
        total -= bytes(text.right(last));
        text.chop(last);
    }
    return text;
}

// An empty text passes; whether it may be an answer is for the caller to decide.
bool IsObjectNameAccepted(const QString& text) {
    if (text == QLatin1String(".") || text == QLatin1String("..")) return false;
    for (const QChar c : text)
        if (kForbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

bool CheckSOSI(QWidget& box, int& key, Qt::KeyboardModifiers modifiers) {
    constexpr char16_t kShiftIn = 15, kShiftOut = 14;
    constexpr int kCtrlShiftI = 9;
    const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    auto* combo = qobject_cast<QComboBox*>(&box);
    // A combo box that is not editable has no line edit, so nothing is typed into it and the
    // result is false.
    QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(&box);
    char16_t typed = 0;
    if (ctrl && shift) {
        typed = key == kCtrlShiftI ? kShiftIn : kShiftOut;
    } else if (alt && !ctrl && !shift) {
        if (combo) combo->hidePopup();
        typed = char16_t(key);
    }
    if (!typed || !edit) return false;
    // insert() replaces the selection and otherwise types at the cursor.
    edit->insert(QString(QChar(typed)));
    key = 0;
    return true;
}

namespace {

// Adapts Qt key events to CheckSOSI. A true result from eventFilter stops the event, so the widget
// does not handle the key a second time.
class SosiKeyFilter : public QObject {
public:
    // The box is the parent, so the filter is freed with it and needs no other owner.
    explicit SosiKeyFilter(QComboBox& box) : QObject(&box), box_(box) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = press->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        const int key = press->key();
        // Pressing Ctrl or Shift is itself a key press; without this test, merely holding the two
        // down would type a character. Alt held as well also lets the key through.
        if (held != (Qt::ControlModifier | Qt::ShiftModifier) || key == Qt::Key_Control || key == Qt::Key_Shift) return false;
        // The character code the key gives with Ctrl: Ctrl+I is 9.
        int code = key >= Qt::Key_A && key <= Qt::Key_Z ? key - Qt::Key_A + 1 : key;
        // CheckSOSI clears only the local `code`; here it is the returned value that drops the
        // key.
        return CheckSOSI(box_, code, held);
    }

private:
    QComboBox& box_;
};

}  // namespace

void InstallSosiKeyFilter(QComboBox& box) {
    auto* filter = new SosiKeyFilter(box);
    box.installEventFilter(filter);
    // Only a line edit present at this moment gets the filter, so the box should be made editable
    // before the call.
    if (QLineEdit* edit = box.lineEdit()) edit->installEventFilter(filter);
}

QString InputBoxForm::ForbiddenNameMessage() {
    QString characters;
    // Built from the same list the check uses, so message and rule stay in step.
    for (const QChar c : kForbidden) characters += QLatin1Char(' ') + c;
    return QStringLiteral("Name cannot contain any of the following characters:\r\n%1 or special characters")
        .arg(characters);
}

InputBoxForm::InputBoxForm(const QString& prompt, const InputBoxOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName("frmInputBoxLtd");
    setWindowTitle(options.title.isEmpty() ? DialogService::ProductName() : options.title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("HelpContext", options.helpContext);
    auto* promptLabel = new QLabel(prompt, this);
    promptLabel->setObjectName("Prompt");
    message_ = new QLabel(this);
    message_->setObjectName("Label1");
    message_->setWordWrap(true);
    text_ = new QLineEdit(this);
    text_->setObjectName("Text");
    text_->setMinimumWidth(400);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName("cmdOK");
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName("cmdCancel");
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(text_, &QLineEdit::textChanged, this, &InputBoxForm::TextChanged);

    auto* fields = new QVBoxLayout;
    fields->addWidget(promptLabel);
    fields->addWidget(message_);
    fields->addStretch();
    fields->addWidget(text_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    text_->setText(options.defaultText.trimmed());
    // setText signals only a real change. With an empty default text nothing would fire, and OK
    // would stay enabled although `disableEmpty` is set.
    TextChanged();
}

QString InputBoxForm::Answer() const { return text_->text().trimmed(); }

void InputBoxForm::TextChanged() {
    // The setText below signals again; the guard ends that inner call, and the outer one goes on
    // with the cut text.
    if (guard_) return;
    QString text = text_->text().trimmed();
    // Spaces at the ends are not counted. They stay in the field while the text fits and disappear
    // once it has to be cut.
    if (options_.maxBytes > 0 && ByteLength(text) > options_.maxBytes) {
        const int caret = text_->cursorPosition();
        text = CutToBytes(text, options_.maxBytes);
        guard_ = true;
        text_->setText(text);
        // setText moves the cursor to the end, so it is put back, but no further than the new end.
        // With a limit of 4, typing "X" into "abcd" after "b" leaves "abXc" and the cursor at 3.
        text_->setCursorPosition(std::min(caret, int(text.size())));
        guard_ = false;
    }
    // Empty comes first because the name check would accept it; here `disableEmpty` alone decides.
    if (text.isEmpty()) {
        ok_->setEnabled(!options_.disableEmpty);
        message_->clear();
    } else if (options_.isObjectName && !IsObjectNameAccepted(text)) {
        ok_->setEnabled(false);
        message_->setText(ForbiddenNameMessage());
    } else {
        ok_->setEnabled(true);
        message_->clear();
    }
}

QString InputBoxLtd(const QString& prompt, const InputBoxOptions& options) {
    InputBoxForm form(prompt, options, DialogService::Owner());
    // Where an empty answer is allowed, the caller cannot tell it from Cancel, as both return an
    // empty text.
    if (DialogService::ExecModal(form, prompt) != QDialog::Accepted) return {};
    return form.Answer();
}
