// The input box with limits: the byte length of double-byte text, the
// empty answer, the object-name check with its message, the trimmed answer.
#include "DialogAnswerer.h"
#include "dialogs/InputBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Checks the input box from the inside out: the byte helpers by themselves, then the form's
// reaction to each change of text, then whole InputBoxLtd calls answered through queued dialogs,
// and last the shift characters typed by key. The byte limit, the trimming and the object-name
// check come from InputBoxOptions, which the form takes when it is built, so a test fills them in
// first.
TEST(InputBoxTest, BytesOfDoubleByteText) {
    // A wide character counts two bytes and is never split: "A日B" is 1 + 2 + 1 = 4 bytes, and a
    // limit of 2 leaves "A", because the next character would make 3. A limit of 0 means no limit.
    const struct {
        QString text;
        int maxBytes;
        int bytes;
        QString cut;
    } cases[] = {
        {"ABCDEFGHIJKL", 10, 12, "ABCDEFGHIJ"},
        {QString::fromUtf16(u"日本語のテキストです漢字"), 10, 24, QString::fromUtf16(u"日本語のテ")},
        {QString::fromUtf16(u"ＡＢＣ"), 5, 6, QString::fromUtf16(u"ＡＢ")},
        {QString::fromUtf16(u"A日B"), 2, 4, "A"},
        {"ABC", 0, 3, "ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ByteLength(c.text), c.bytes);
        EXPECT_EQ(CutToBytes(c.text, c.maxBytes), c.cut);
    }
}

TEST(InputBoxTest, TheFieldFollowsTheRules) {
    InputBoxOptions options;
    options.maxBytes = 10;
    options.isObjectName = true;
    options.defaultText = "  abc  ";
    InputBoxForm form("Name", options);
    auto* text = form.findChild<QLineEdit*>("Text");
    auto* ok = form.findChild<QPushButton*>("cmdOK");
    auto* message = form.findChild<QLabel*>("Label1");
    ASSERT_TRUE(text && ok && message);
    EXPECT_EQ(text->text(), "abc");
    EXPECT_TRUE(ok->isEnabled());

    // Text set by the program is cut as well: twelve wide characters are 24 bytes, and the limit
    // of 10 keeps five.
    text->setText(QString::fromUtf16(u"日本語のテキストです漢字"));
    EXPECT_EQ(text->text(), QString::fromUtf16(u"日本語のテ"));

    const struct {
        const char* typed;
        bool enabled;
        bool told;  // the forbidden-characters message shows
    } cases[] = {{"a=b", false, true}, {"ab", true, false}, {"a/b", false, true}, {"   ", false, false}};
    // The rows share one form, so a message must also go away again: "ab" follows a refused name,
    // and blanks turn OK off without any message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        text->setText(c.typed);
        EXPECT_EQ(ok->isEnabled(), c.enabled);
        EXPECT_EQ(message->text().startsWith("Name cannot contain any of the following characters:"), c.told);
    }
    EXPECT_TRUE(message->text().isEmpty() || message->text().contains(" = { } [ ]"));
}

TEST(InputBoxTest, AnswersAndDefaults) {
    DialogAnswerer answerer;
    ExpectedDialog typed;
    typed.match.title = "Zivolt Tessaron";  // no title: the product's name
    // The blanks are typed into the field as they stand; the trimming shows only in the returned
    // "rec".
    typed.actions.push_back({DialogAction::Type, "Text", "  rec  "});
    typed.answer.button = "OK";
    answerer.Expect(typed);
    EXPECT_EQ(InputBoxLtd("Name"), "rec");

    // An empty field: OK is off unless empty answers are allowed.
    answerer.Expect({"Box", {}, {}}, "OK");
    InputBoxOptions allowEmpty;
    allowEmpty.title = "Box";
    EXPECT_EQ(InputBoxLtd("Name", allowEmpty), "");
    allowEmpty.disableEmpty = false;
    // Cancel and an accepted empty field both return an empty string, so the result does not tell
    // them apart.
    answerer.Expect({"Box", {}, {}}, "Cancel");
    answerer.Expect({"Box", {}, {}}, "OK");
    EXPECT_EQ(InputBoxLtd("Name", allowEmpty), "");
    EXPECT_EQ(InputBoxLtd("Name", allowEmpty), "");
    EXPECT_TRUE(answerer.AllAnswered());

    // Without the object-name check "=" is accepted.
    ExpectedDialog equals;
    equals.actions.push_back({DialogAction::Type, "Text", "a=b"});
    equals.answer.button = "OK";
    answerer.Expect(equals);
    EXPECT_EQ(InputBoxLtd("Name"), "a=b");
}

// CheckSOSI takes the key by reference. When it types the character itself it returns true and
// sets the key to 0; otherwise the key keeps its value and the box its text.
TEST(InputBoxTest, ShiftCharactersTypedByKeys) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString typed;  // empty: the key is left to the box
    } cases[] = {
        {9, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(15))},
        {'O', Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(14))},
        {0xE9, Qt::AltModifier, QString(QChar(0xE9))},
        {'a', Qt::NoModifier, {}},
        {'a', Qt::ControlModifier, {}},
        {'a', Qt::AltModifier | Qt::ShiftModifier, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QLineEdit line;
        QComboBox combo;
        combo.setEditable(true);
        // The same key goes to a line edit and to an editable combo box, both new for each row, so
        // their text is exactly what that key typed.
        for (QWidget* box : {static_cast<QWidget*>(&line), static_cast<QWidget*>(&combo)}) {
            int key = c.key;
            EXPECT_EQ(CheckSOSI(*box, key, c.modifiers), !c.typed.isEmpty());
            EXPECT_EQ(key, c.typed.isEmpty() ? c.key : 0);
        }
        EXPECT_EQ(line.text(), c.typed);
        EXPECT_EQ(combo.currentText(), c.typed);
    }
}

// The Find and Replace boxes type shift-out and shift-in with Ctrl+Shift
// through the filter; other keys, and the modifier presses, reach the box as ever.
TEST(CheckSosiTest, TheKeyFilterOfAComboBox) {
    QComboBox combo;
    // A combo box has a line edit only once it is editable, and the key events below are sent to
    // that line edit.
    combo.setEditable(true);
    InstallSosiKeyFilter(combo);
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(combo.lineEdit(), &event);
    };
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The chords carry no text of their own, so characters 14 and 15 can come only from the
    // filter. The Shift press between them must add nothing.
    press(Qt::Key_O, both, {});
    press(Qt::Key_Shift, both, {});
    press(Qt::Key_I, both, {});
    EXPECT_EQ(combo.currentText(), QStringLiteral("a") + QChar(14) + QChar(15));
}

}  // namespace
