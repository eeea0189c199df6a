// The options dialog: which pages and choices it offers (the VISIBLE rule)
// and what OK writes back.
#include "guikit/OptionsDialog.h"
#include "guikit/DesktopOpener.h"
#include "dialogs/DialogService.h"
#include "guikit/PaneGeometry.h"
#include "workspace/Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QCoreApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Builds the options dialog from XML, partly small documents written here and partly the shipped
// ones, and looks at its pages, its layout and what it saves. A CASE becomes a page or a choice in
// a list, and BOOL, LIST, STRINGS and TEXT become a check box, a combo box, a checkable list and a
// line edit. Each control carries the NAME of its node, which is how the tests find it. The dialog
// edits the OptionsDocument it was given, and Apply or accept writes that to its file, so the
// tests load the file again to see what was saved.
const char* const kDocument = R"(<OPTIONS>
  <CASE NAME="Zivolt">
    <CASE NAME="General" CAPTION="General settings">
      <BOOL NAME="Fast" VALUE="false"/>
      <LIST NAME="Mode" VALUE="b">
        <CASE NAME="a"/><CASE NAME="b" VISIBLE="TRUE"/><CASE NAME="c" VISIBLE="false"/>
      </LIST>
      <STRINGS NAME="Exts"><STRING VALUE=".pli" CHECKED="true"/><STRING VALUE=".inc" CHECKED="false"/></STRINGS>
    </CASE>
    <CASE NAME="Hidden" VISIBLE="no"><BOOL NAME="Secret" VALUE="true"/></CASE>
  </CASE>
</OPTIONS>)";

// A missing VISIBLE shows the case, and so does "true" in small or capital letters. A value that
// is present but different hides it, even an empty one or "1".
TEST(OptionsDialogTest, TheVisibleRule) {
    pugi::xml_document document;
    document.load_string(R"(<L><CASE/><CASE VISIBLE="true"/><CASE VISIBLE="TRUE"/><CASE VISIBLE="false"/>
                            <CASE VISIBLE=""/><CASE VISIBLE="1"/></L>)");
    std::vector<bool> visible;
    for (const pugi::xml_node c : document.first_child().children()) visible.push_back(IsVisibleCase(c));
    EXPECT_EQ(visible, (std::vector<bool>{true, true, true, false, false, false}));
}

// A modal options dialog has its help: F1 in any of its fields and its Help
// button open the page at the options topic (the main window's F1 waits
// behind the modal dialog).
TEST(OptionsDialogTest, F1AndTheHelpButtonOpenTheOptionsTopicWhileItIsModal) {
    OptionsDocument options;
    ASSERT_TRUE(options.Document().load_string(kDocument));
    // Nothing hands this object to the dialog; it collects what is opened for as long as it
    // exists, so it stands before the dialog is used.
    RecordingDesktop desktop;
    OptionsDialog dialog(nullptr, options, "Options");
    QPushButton* help = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "&Help");
    // exec blocks until the dialog closes, so the steps are queued beforehand and run once its
    // event loop turns. The final reject is what lets exec return.
    QTimer::singleShot(0, &dialog, [&] {
        QWidget* field = dialog.findChild<QTreeWidget*>("OptionPages");
        field->setFocus();
        // The key goes to the page tree and not to the dialog, which shows that F1 works from
        // inside a field.
        QTest::keyClick(field, Qt::Key_F1);
        help->click();
        dialog.reject();
    });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
    // One entry comes from F1 and one from the button; if either did nothing, the count would be
    // off.
    ASSERT_EQ(desktop.handed.size(), 2);
    for (const QString& handed : desktop.handed) EXPECT_TRUE(handed.endsWith("help/index.html#options")) << handed.toStdString();
}

TEST(OptionsDialogTest, OkWritesTheControlsIntoTheDocument) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Options.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kDocument);
    file.close();
    OptionsDocument options;
    std::string error;
    // Loaded by path, unlike the document in the help test, because Apply needs a file to write
    // to.
    ASSERT_TRUE(options.Load(path.toStdString(), error));
    OptionsDialog dialog(nullptr, options, "Options");
    const auto* pages = dialog.findChild<QTreeWidget*>("OptionPages");
    ASSERT_EQ(pages->topLevelItemCount(), 1);
    const QTreeWidgetItem* top = pages->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 1);  // the hidden page is left out
    // The tree shows the CAPTION, not the NAME "General".
    EXPECT_EQ(top->child(0)->text(0), "General settings");
    auto* mode = dialog.findChild<QComboBox*>("Mode");
    ASSERT_EQ(mode->count(), 2);  // "c" is hidden
    EXPECT_EQ(mode->currentText(), "b");
    // Index 0 is "a", the first of the two visible choices.
    mode->setCurrentIndex(0);
    dialog.findChild<QCheckBox*>("Fast")->setChecked(true);
    dialog.findChild<QListWidget*>("Exts")->item(1)->setCheckState(Qt::Checked);
    QString problem;
    // Apply is called directly, so only the writing is tested and not the closing of the dialog;
    // on failure the reason arrives in problem.
    ASSERT_TRUE(dialog.Apply(problem)) << problem.toStdString();
    // A second document read from disk proves that the values reached the file and not just the
    // dialog's own copy.
    OptionsDocument saved;
    ASSERT_TRUE(saved.Load(path.toStdString(), error));
    EXPECT_EQ(saved.Value("//BOOL[@NAME='Fast']"), "true");
    EXPECT_EQ(saved.Value("//LIST[@NAME='Mode']"), "a");
    // The tick of a STRING is kept in CHECKED, beside its VALUE, so the node is selected and that
    // attribute read.
    EXPECT_EQ(saved.Select("//STRING[@VALUE='.inc']").attribute("CHECKED").value(), std::string("true"));
    EXPECT_EQ(saved.Value("//BOOL[@NAME='Secret']"), "true");  // untouched
}

// A list of pages shows those pages alone, in the list's order; one the
// document lacks is left out.
TEST(OptionsDialogTest, AListOfPagesShowsThosePagesInItsOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Options.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"xml(<OPTIONS><CASE NAME="Zivolt">
      <CASE ID="Registration" NAME="Registration"><BOOL NAME="A" VALUE="true"/></CASE>
      <CASE ID="PLI" NAME="PLI"><BOOL NAME="B" VALUE="true"/></CASE>
      <CASE ID="Encoding" NAME="Encoding"><BOOL NAME="C" VALUE="true"/></CASE>
    </CASE></OPTIONS>)xml");
    file.close();
    OptionsDocument options;
    std::string error;
    ASSERT_TRUE(options.Load(path.toStdString(), error));
    // The fourth argument selects the node whose pages are offered, the fifth lists the wanted
    // pages. The document's order is Registration, PLI, Encoding; the list asks for Encoding,
    // Dialects and Registration, so two pages remain, in the list's order.
    OptionsDialog dialog(nullptr, options, "Options", "//OPTIONS/CASE[@NAME='Zivolt']",
                         {"//CASE[@ID='Encoding']", "//CASE[@ID='Dialects']", "//CASE[@ID='Registration']"});
    const auto* pages = dialog.findChild<QTreeWidget*>("OptionPages");
    QStringList shown;
    for (int i = 0; i < pages->topLevelItemCount(); ++i) shown << pages->topLevelItem(i)->text(0);
    EXPECT_EQ(shown, (QStringList{"Encoding", "Registration"}));
    // An unlisted page has no controls at all; it is not merely missing from the tree.
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("B"));
}

// A text field under a long caption keeps room for a few folder names: it
// goes below the caption rather than shrinking beside it.
TEST(OptionsDialogTest, ATextFieldUnderALongCaptionKeepsItsWidth) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Options.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The raw string needs its own delimiter, because the caption ends in a parenthesis followed
    // by a quote, which would close a plain one.
    file.write(R"xml(<OPTIONS><CASE NAME="PLI" CAPTION="PL/I Includes">
      <TEXT NAME="IncludeDirectories" CAPTION="Include folders (comma-separated, relative to the workspace folder)" VALUE=""/>
    </CASE></OPTIONS>)xml");
    file.close();
    OptionsDocument options;
    std::string error;
    ASSERT_TRUE(options.Load(path.toStdString(), error));
    OptionsDialog dialog(nullptr, options, "Options");
    // Widths mean something only after the layout has run, which showing the dialog brings about.
    dialog.show();
    auto* field = dialog.findChild<QLineEdit*>("IncludeDirectories");
    ASSERT_TRUE(field);
    // The bound is thirty average characters of the field's own font, so it holds at any font size
    // or resolution.
    EXPECT_GE(field->width(), field->fontMetrics().averageCharWidth() * 30);
}

// A field check refuses OK at once: the user reads why, the field has the
// focus and nothing is written; a value it accepts is saved.
TEST(OptionsDialogTest, AFieldCheckRefusesOkWithItsReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Options.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<OPTIONS><CASE NAME="Zivolt"><CASE NAME="First"><BOOL NAME="Fast" VALUE="false"/></CASE>
                  <CASE NAME="PLI"><TEXT NAME="IncludeDirectories" VALUE=""/></CASE></CASE></OPTIONS>)");
    file.close();
    OptionsDocument options;
    std::string error;
    ASSERT_TRUE(options.Load(path.toStdString(), error));
    OptionsDialog dialog(nullptr, options, "Workspace Options", "//OPTIONS/CASE[@NAME='Zivolt']");
    // The check returns the reason for a refusal, or an empty string to accept: "/opt/copylib"
    // starts with a slash and is refused, "copylib" passes.
    dialog.SetFieldCheck("IncludeDirectories", [](const QString& value) {
        return value.startsWith('/') ? QStringLiteral("\"%1\" lies outside the workspace folder").arg(value) : QString();
    });
    QStringList told;
    // The hook answers the message box in place of a user and keeps its text. Without it accept
    // would wait for someone to press OK.
    DialogService::SetHook([&](const DialogRequest& request) {
        told << request.text;
        DialogAnswer answer;
        answer.button = "OK";
        return answer;
    });
    dialog.show();
    auto* field = dialog.findChild<QLineEdit*>("IncludeDirectories");
    field->setText("/opt/copylib");
    // This change is valid and sits on another page. That the file still says "false" after the
    // refusal shows that one refused field holds back all the others.
    dialog.findChild<QCheckBox*>("Fast")->setChecked(true);
    dialog.accept();
    EXPECT_EQ(told, QStringList{"\"/opt/copylib\" lies outside the workspace folder"});
    EXPECT_TRUE(dialog.isVisible());
    // The page of the refused field has been brought to the front, although the page "First"
    // stands before it in the document.
    EXPECT_EQ(dialog.findChild<QTreeWidget*>("OptionPages")->currentItem()->text(0), "PLI");
    // The dialog is asked for its own focus widget, which does not depend on its window being the
    // active one.
    EXPECT_EQ(dialog.focusWidget(), field);
    OptionsDocument unchanged;
    ASSERT_TRUE(unchanged.Load(path.toStdString(), error));
    EXPECT_EQ(unchanged.Value("//BOOL[@NAME='Fast']"), "false");
    field->setText("copylib");
    dialog.accept();
    // The hook refers to the local list told, so it is taken away before that list goes out of
    // scope.
    DialogService::SetHook(nullptr);
    // Still a single message: the second accept raised none and closed the dialog.
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    OptionsDocument saved;
    ASSERT_TRUE(saved.Load(path.toStdString(), error));
    EXPECT_EQ(saved.Value("//TEXT[@NAME='IncludeDirectories']"), "copylib");
}

// A field's caption stands on one line over its field, whole: broken into
// lines ("First column of the / source text:") it read as two settings.
TEST(OptionsDialogTest, FieldCaptionsStandOnOneLine) {
    for (const char* name : {"Options.Workspace.xml", "Options.Project.xml"}) {
        OptionsDocument options;
        std::string error;
        ASSERT_TRUE(options.Load(std::string(ZIVO_DATA_DIR) + "/options/" + name, error)) << error;
        OptionsDialog dialog(nullptr, options, name, "//OPTIONS/CASE[@NAME='Zivolt']");
        dialog.show();
        auto* stack = dialog.findChild<QStackedWidget*>();
        ASSERT_TRUE(stack);
        int captions = 0;
        for (int page = 0; page < stack->count(); ++page) {
            // Labels on the other pages of the stack are not visible and may not be laid out yet,
            // so each page is made current and pending events are processed before measuring.
            stack->setCurrentIndex(page);
            QCoreApplication::processEvents();
            for (const QFormLayout* form : stack->currentWidget()->findChildren<QFormLayout*>())
                for (int row = 0; row < form->rowCount(); ++row) {
                    // A row need not have a label; itemAt then returns null and the row is
                    // skipped.
                    const QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
                    const auto* label = item ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
                    if (!label || !label->isVisible()) continue;
                    ++captions;
                    // Less than two line spacings in height means one line, and the width check
                    // below makes sure that this line is not clipped.
                    EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << label->text().toStdString();
                    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
                }
        }
        // Without this count the test would pass on a dialog in which no caption was found.
        EXPECT_GT(captions, 0) << name;
    }
}

// The dialog opens at its designed size or larger, as its pages need at
// the user's font, within the screen: every page of the shipped documents
// shows whole (no scrolling down unless the screen is too low for it), and
// no setting needs sideways scrolling.
TEST(OptionsDialogTest, TheDialogFitsTheShippedPages) {
    for (const char* name : {"Options.User.xml", "Options.Workspace.xml", "Options.Project.xml"}) {
        OptionsDocument options;
        std::string error;
        ASSERT_TRUE(options.Load(std::string(ZIVO_DATA_DIR) + "/options/" + name, error)) << error;
        OptionsDialog dialog(nullptr, options, name, "//OPTIONS/CASE[@NAME='Zivolt']");
        dialog.show();
        // The designed size is given in the units of PaneGeometry and converted at the dialog's
        // own resolution, so the bounds grow with the screen's scaling.
        const PaneGeometry geometry(dialog.logicalDpiX());
        EXPECT_GE(dialog.width(), geometry.ToPixels(6120)) << name;
        EXPECT_GE(dialog.height(), geometry.ToPixels(5355)) << name;
        const QSize screen = dialog.screen()->availableGeometry().size();
        EXPECT_LE(dialog.width(), screen.width()) << name;
        EXPECT_LE(dialog.height(), screen.height()) << name;
        auto* stack = dialog.findChild<QStackedWidget*>();
        ASSERT_TRUE(stack);
        for (int page = 0; page < stack->count(); ++page) {
            stack->setCurrentIndex(page);
            QCoreApplication::processEvents();
            const auto* area = qobject_cast<QScrollArea*>(stack->currentWidget());
            ASSERT_TRUE(area);
            // A maximum of 0 means that the page fits without scrolling. Otherwise the dialog must
            // already take about nine tenths of the screen: with 1000 pixels available it has to
            // be at least 1000 * 9 / 10 - 1 = 899 high, where the 1 allows for rounding.
            EXPECT_TRUE(area->verticalScrollBar()->maximum() == 0 || dialog.height() >= screen.height() * 9 / 10 - 1)
                << name << ": page " << page << " needs " << area->verticalScrollBar()->maximum() << " pixels more";
        }
        const auto areas = dialog.findChildren<QScrollArea*>();
        ASSERT_FALSE(areas.isEmpty()) << name;
        for (const QScrollArea* area : areas) {
            // The widest setting names the page that does not fit.
            QString widest;
            int most = 0;
            // This search only serves the failure text, giving the name and class of the widest
            // child; the verdict below compares the whole page's minimum width with the viewport.
            for (const QWidget* child : area->widget()->findChildren<QWidget*>())
                if (child->minimumSizeHint().width() > most) {
                    most = child->minimumSizeHint().width();
                    widest = child->objectName() + " " + child->metaObject()->className();
                }
            EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width())
                << name << ": " << widest.toStdString();
        }
    }
}

}  // namespace
