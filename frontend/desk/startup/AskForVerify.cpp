/*
 * Decides whether files just registered are assigned to the current project and verified, either
 * from the stored options or by asking. AskForVerify reads the stored values first; unless Ask is
 * "false" it builds the dialog from them, runs it modally and, after OK, writes the boxes back and
 * saves the options. Inside the dialog the verify box depends on the assign box: Couple runs on
 * each change of assign_ and sets both the value and the enabling of verify_. Choice depends on
 * how the dialog ended, so it is read after the modal run.
 */
#include "frontend/desk/startup/AskForVerify.h"

#include "dialogs/DialogService.h"
#include "workspace/Options.h"

#include <string_view>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kGroup = "//*[@ID='ZvEnvironment']/GROUP[@NAME='AfterRegistration']";
// These three queries are relative to the group element, which the callers pass to Select as the
// context node.
constexpr const char* kAssign = "BOOL[@NAME='Assign']";
constexpr const char* kVerify = "BOOL[@NAME='Verify']";
constexpr const char* kAsk = "BOOL[@NAME='Ask']";

// Case does not matter, so "TRUE" matches "true"; an empty value matches neither "true" nor
// "false".
bool Is(const QString& value, const char* word) { return value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

QString ValueOf(const OptionsDocument& options, const char* query, pugi::xml_node group) {
    // A missing element or VALUE attribute reads as an empty string, since pugixml's null handles
    // return empty values.
    return QString::fromStdString(options.Select(query, {}, group).attribute("VALUE").value());
}

void SetValue(OptionsDocument& options, const char* query, pugi::xml_node group, const char* value) {
    // A missing element is left missing, while an element without VALUE gets the attribute added.
    if (pugi::xml_node element = options.Select(query, {}, group)) {
        pugi::xml_attribute attribute = element.attribute("VALUE");
        (attribute ? attribute : element.append_attribute("VALUE")).set_value(value);
    }
}

}  // namespace

StoredAnswers ReadStoredAnswers(const OptionsDocument& userOptions) {
    const pugi::xml_node group = userOptions.Select(kGroup);
    // Three empty answers do not match "false", so AskForVerify shows the dialog.
    if (!group) return {};
    return {ValueOf(userOptions, kAssign, group), ValueOf(userOptions, kVerify, group),
            ValueOf(userOptions, kAsk, group)};
}

AskForVerifyDialog::AskForVerifyDialog(QWidget* owner, int count, const QString& projectName, bool projectCurrent,
                                       const StoredAnswers& stored)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), projectCurrent_(projectCurrent) {
    setObjectName("frmAskForVerify");
    setWindowTitle("Add Files to Workspace");

    auto* picture = new QLabel;
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(side, side));
    auto* message = new QLabel(QString("You've successfully registered %1 file(s)").arg(count));
    message->setObjectName("Msg");
    message->setTextFormat(Qt::PlainText);

    auto* options = new QToolButton;
    options->setObjectName("tbOptions");
    options->setText("Options");
    options->setToolTip("Options");
    options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(options);
    const std::pair<const char*, const char*> entries[] = {
        {"WorkspaceOptions", "Workspace Options"}, {"ProjectOptions", "Project Options"}, {"UserPreferences", "User Preferences"}};
    for (const auto& [key, caption] : entries) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(key);
        // A project's options need a current project.
        action->setEnabled(projectCurrent || std::string_view(key) != "ProjectOptions");
        // The lambda keeps its own QString of the key because it runs long after the loop.
        // openOptions is tested at the click, as the caller sets it only after construction.
        connect(action, &QAction::triggered, this, [this, key = QString(key)] {
            if (openOptions) openOptions(key);
        });
    }
    options->setMenu(menu);

    auto* head = new QHBoxLayout;
    head->addWidget(picture, 0, Qt::AlignTop);
    head->addWidget(message, 1);
    head->addWidget(options, 0, Qt::AlignTop);

    auto* frame = new QGroupBox;
    frame->setObjectName("frmOptions");
    assign_ = new QCheckBox;
    assign_->setObjectName("cbxAssign");
    assign_->setTristate(true);
    verify_ = new QCheckBox("&Verify the above files");
    verify_->setObjectName("cbxVerify");
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(assign_);
    auto* indent = new QHBoxLayout;
    indent->addSpacing(24);
    indent->addWidget(verify_);
    frameLayout->addLayout(indent);

    neverAsk_ = new QCheckBox("&Never ask again");
    neverAsk_->setObjectName("cbxNeverAsk");
    auto* ok = new QPushButton("OK");
    ok->setObjectName("cmdOK");
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("cmdCancel");
    for (QPushButton* button : {ok, cancel}) button->setAutoDefault(false);  // Enter presses nothing
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(neverAsk_, 1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(frame);
    layout->addLayout(bottom);
    // FittedAssignCaption reads this width, so it is set before the caption is made: 480 leaves
    // max(100, 480 - 80) = 400 pixels.
    setMinimumWidth(480);

    // Set before Couple is connected, because Couple reads it.
    initialVerify_ = Is(stored.verify, "true") ? Qt::Checked : Qt::Unchecked;
    verify_->setCheckState(initialVerify_);
    connect(assign_, &QCheckBox::stateChanged, this, &AskForVerifyDialog::Couple);
    if (projectCurrent_) {
        // The partial state stands for an assignment the user cannot change here: Couple and
        // Choice count it as assigned, and Store skips it, so the stored Assign value survives.
        assign_->setCheckState(Qt::PartiallyChecked);
        assign_->setEnabled(false);
    } else {
        assign_->setCheckState(Is(stored.assign, "true") ? Qt::Checked : Qt::Unchecked);
    }
    assign_->setText(FittedAssignCaption(
        QString("&Assign files just registered to current project %1").arg(projectName)));
    // The box is the reverse of the option: Ask "true" opens it cleared.
    neverAsk_->setChecked(!Is(stored.ask, "true"));
    // A new check box is already unchecked, so setting it to Unchecked sends no signal. With
    // Assign "false" and Verify "true" stored, this call is what clears and disables the verify
    // box.
    Couple();
}

QString AskForVerifyDialog::FittedAssignCaption(const QString& text) const {
    // The caption always ends in "..."; a long project name is cut until it fits.
    const int room = qMax(100, minimumWidth() - 80);
    QString fitted = text;
    while (!fitted.isEmpty() && assign_->fontMetrics().horizontalAdvance(fitted + "...") > room) fitted.chop(1);
    return fitted + "...";
}

void AskForVerifyDialog::Couple() {
    // Re-checking the assign box gives the verify box its value at opening.
    const bool assigned = assign_->checkState() != Qt::Unchecked;
    // A manual change of verify_ is lost when assign_ changes: opened checked and then unticked by
    // hand, it is checked again after assign_ is cleared and ticked.
    verify_->setCheckState(assigned ? initialVerify_ : Qt::Unchecked);
    verify_->setEnabled(assigned);
}

// The letters work without Alt, in addition to the mnemonics in the captions.
void AskForVerifyDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_V:
        verify_->setCheckState(verify_->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return;
    case Qt::Key_A:
        // setCheckState also works on a disabled box, so without this test the A key could undo
        // the fixed assignment to a current project.
        if (assign_->checkState() != Qt::PartiallyChecked)
            assign_->setCheckState(assign_->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return;
    case Qt::Key_N: neverAsk_->toggle(); return;
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks a push button only when it has the focus; on a check box it does nothing.
        // Returning here keeps QDialog from handling the key.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
        return;
    default: QDialog::keyPressEvent(event);
    }
}

VerifyChoice AskForVerifyDialog::Choice() const {
    // Cancel and Escape both end in reject, so the state of the boxes is ignored here.
    if (result() != Accepted) return {projectCurrent_, false};
    return {assign_->checkState() != Qt::Unchecked, verify_->checkState() == Qt::Checked};
}

void AskForVerifyDialog::Store(OptionsDocument& userOptions) const {
    const pugi::xml_node group = userOptions.Select(kGroup);
    // Without the group nothing is written, and the next registration asks again.
    if (!group) return;
    if (assign_->checkState() != Qt::PartiallyChecked)
        SetValue(userOptions, kAssign, group, assign_->checkState() == Qt::Checked ? "true" : "false");
    SetValue(userOptions, kVerify, group, verify_->checkState() == Qt::Checked ? "true" : "false");
    // A ticked box writes Ask "false", the value that makes AskForVerify answer without a dialog.
    SetValue(userOptions, kAsk, group, neverAsk_->isChecked() ? "false" : "true");
}

VerifyChoice AskForVerify(OptionsDocument& userOptions, int count, const QString& projectName, bool projectCurrent,
                          const std::function<void(const QString&)>& openOptions) {
    const StoredAnswers stored = ReadStoredAnswers(userOptions);
    if (Is(stored.ask, "false")) {
        // A current project overrides the stored Assign. With Assign "false" and Verify "true" the
        // result is assign and verify when a project is current, and neither when none is.
        const bool assign = Is(stored.assign, "true") || projectCurrent;
        return {assign, assign && Is(stored.verify, "true")};
    }
    AskForVerifyDialog dialog(DialogService::Owner(), count, projectName, projectCurrent, stored);
    dialog.openOptions = openOptions;
    DialogService::ExecModal(dialog);
    if (dialog.result() == QDialog::Accepted) {
        dialog.Store(userOptions);
        std::string error;
        userOptions.Save(error);  // a failed save is not reported: the answer stands
    }
    return dialog.Choice();
}
