/*
 * Lets the user name a new target of one type and offers ready names to pick from. The constructor
 * builds the controls and restores the stored filter; DisplayDialog then sets type_, collects the
 * candidates once and runs the dialog modally. The fill methods rebuild the lists from those
 * candidates whenever a filter changes. A name typed, proposed or picked by double click ends up
 * in txtName_, where CheckName decides about OK. accepted_ carries the outcome from the buttons
 * back to DisplayDialog.
 */
#include "controls/decisioneditor/NewTargetDialog.h"

#include "controls/decisioneditor/EditorTexts.h"
#include "controls/decisioneditor/HostResolution.h"

#include "controls/decisioneditor/core/CrossReference.h"
#include "controls/decisioneditor/core/DecisionSession.h"
#include "controls/decisioneditor/core/TargetNames.h"
#include "dialogs/DialogService.h"
#include "guikit/PaneGeometry.h"
#include "repository/Model.h"
#include "workspace/FrontEnd.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace decisioneditor {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

QTreeWidget* ReportList(const char* name, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    return list;
}

QSlider* LengthSlider(const char* name, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(1, 15);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setPageStep(1);
    return slider;
}

// A stored size that cannot be applied is ignored.
void ApplyStoredSize(QSlider& slider, const QString& stored) {
    bool number = false;
    const int value = stored.toInt(&number);
    // setValue alone would clamp: a stored 20 would become 15. With this test the slider keeps the
    // default it was given before, as it does for text that is no number.
    if (number && value >= slider.minimum() && value <= slider.maximum()) slider.setValue(value);
}

QString TypeCaption(const FrontEnd& frontEnd, const QString& type) {
    const ModelEntityType* entity = frontEnd.Model().Entity(S(type));
    return entity ? Q(entity->caption) : type;
}

}  // namespace

NewTargetDialog::NewTargetDialog(FrontEnd& frontEnd, decisions::DecisionSession& session, const Repository* records,
                                 bool restricted, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      frontEnd_(frontEnd), session_(session), records_(records), restricted_(restricted) {
    setObjectName(QStringLiteral("frmNewTarget"));
    setWindowTitle(DeText(165));
    const PaneGeometry geometry(logicalDpiX());
    setFixedSize(geometry.ToPixels(7875), geometry.ToPixels(5385));
    auto* layout = new QGridLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tsTabStrip"));
    tabs_->setFixedWidth(geometry.ToPixels(3975));
    auto* literals = new QWidget;
    literals->setObjectName(QStringLiteral("Constants"));
    auto* literalsLayout = new QVBoxLayout(literals);
    literalsLayout->setContentsMargins(2, 2, 2, 2);
    lvNewObjects_ = ReportList("lvNewObjects", literals);
    lvNewObjects_->setHeaderLabels({DeText(156)});
    literalsLayout->addWidget(lvNewObjects_, 1);
    picturePad_ = new QWidget(literals);
    picturePad_->setObjectName(QStringLiteral("PicturePad"));
    picturePad_->setFixedHeight(geometry.ToPixels(1575));
    auto* padLayout = new QVBoxLayout(picturePad_);
    padLayout->setContentsMargins(0, 0, 0, 0);
    sliderMin_ = LengthSlider("SliderConstMin", picturePad_);
    sliderMax_ = LengthSlider("SliderConstMax", picturePad_);
    for (const auto& [text, slider] : {std::pair{152, sliderMin_}, std::pair{153, sliderMax_}}) {
        auto* label = new QLabel(DeText(text), picturePad_);
        label->setBuddy(slider);
        // The length chosen, beside its caption.
        auto* value = new QLabel(picturePad_);
        value->setObjectName(slider->objectName() + QStringLiteral("Value"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(slider, &QSlider::valueChanged, value, [value](int length) { value->setNum(length); });
        auto* row = new QHBoxLayout;
        row->addWidget(label, 1);
        row->addWidget(value);
        padLayout->addLayout(row);
        padLayout->addWidget(slider);
    }
    literalsLayout->addWidget(picturePad_);
    tabs_->addTab(literals, DeText(159));
    auto* connectors = new QWidget;
    connectors->setObjectName(QStringLiteral("Connectors"));
    auto* connectorsLayout = new QVBoxLayout(connectors);
    connectorsLayout->setContentsMargins(2, 2, 2, 2);
    lvNewConnectors_ = ReportList("lvNewConnectors", connectors);
    lvNewConnectors_->setHeaderLabels({DeText(157), DeText(158)});
    connectorsLayout->addWidget(lvNewConnectors_);
    // DisplayDialog removes this page by its index, 1, so it must stay the second tab.
    tabs_->addTab(connectors, DeText(160));
    layout->addWidget(tabs_, 0, 0, 6, 1);

    lblName_ = new QLabel(this);
    lblName_->setObjectName(QStringLiteral("lblName"));
    txtName_ = new QLineEdit(this);
    txtName_->setObjectName(QStringLiteral("txtName"));
    lblName_->setBuddy(txtName_);
    msg_ = new QLabel(this);
    msg_->setObjectName(QStringLiteral("Msg"));
    // The name messages quote characters such as angle brackets; as plain text they are shown as
    // written instead of being taken for markup.
    msg_->setTextFormat(Qt::PlainText);
    msg_->setWordWrap(true);
    msg_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    msg_->setFixedHeight(geometry.ToPixels(1695));
    auto* patternLabel = new QLabel(DeText(161), this);
    patternLabel->setObjectName(QStringLiteral("Label1"));
    txtPattern_ = new QLineEdit(this);
    txtPattern_->setObjectName(QStringLiteral("txtPattern"));
    patternLabel->setBuddy(txtPattern_);
    ok_ = new QPushButton(DeText(155), this);
    ok_->setObjectName(QStringLiteral("cmdOk"));
    ok_->setDefault(true);
    ok_->setEnabled(false);
    cancel_ = new QPushButton(DeText(154), this);
    cancel_->setObjectName(QStringLiteral("cmdCancel"));
    auto* right = new QVBoxLayout;
    right->addWidget(lblName_);
    right->addWidget(txtName_);
    right->addWidget(msg_);
    right->addStretch(1);
    right->addWidget(patternLabel);
    right->addWidget(txtPattern_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    right->addLayout(buttons);
    layout->addLayout(right, 0, 1, 6, 1);

    // The literal filter kept from the last run.
    txtPattern_->setText(ReadSetting(QLatin1String(kSettingsSection), QStringLiteral("ConstantPattern"), QStringLiteral("*")));
    // A new slider stands at its minimum of 1, so 8 and 5 are real changes and reach the value
    // labels, which are already connected. The stored lengths then replace them where they can be
    // applied. The handlers that refill the lists are connected further down, so none of this
    // starts a fill before type_ is known.
    sliderMax_->setValue(8);
    sliderMin_->setValue(5);
    ApplyStoredSize(*sliderMax_, ReadSetting(QLatin1String(kSettingsSection), QStringLiteral("ConstantSizeMax"), QStringLiteral("8")));
    ApplyStoredSize(*sliderMin_, ReadSetting(QLatin1String(kSettingsSection), QStringLiteral("ConstantSizeMin"), QStringLiteral("5")));

    // DisplayDialog reads accepted_, not the dialog's result code, so the flag has to be set
    // before the dialog closes.
    connect(ok_, &QPushButton::clicked, this, [this] {
        accepted_ = true;
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        accepted_ = false;
        reject();
    });
    connect(txtName_, &QLineEdit::textChanged, this, [this] { CheckName(); });
    // Connectors are collected for data ports only, so for other types the second list has nothing
    // to filter.
    connect(txtPattern_, &QLineEdit::textChanged, this, [this] {
        FillConstantList();
        if (type_ == QLatin1String(decisions::kDataPort)) FillConnectorList();
    });
    // The length range applies to literals alone; connectors are filtered by the pattern only.
    for (QSlider* slider : {sliderMin_, sliderMax_}) connect(slider, &QSlider::valueChanged, this, [this] { FillConstantList(); });
    // A double click copies column 0, the name, whichever column was hit, and leaves the dialog
    // open. The text change runs CheckName, so a picked name meets the same test as a typed one.
    for (QTreeWidget* list : {lvNewObjects_, lvNewConnectors_})
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            if (item) txtName_->setText(item->text(0));
        });
}

// The filter is kept however the dialog ended, Cancel included. The child widgets still exist
// here, since QWidget's destructor deletes them after this body.
NewTargetDialog::~NewTargetDialog() { SaveSettings(); }

void NewTargetDialog::SaveSettings() {
    WriteSetting(QLatin1String(kSettingsSection), QStringLiteral("ConstantPattern"), txtPattern_->text());
    WriteSetting(QLatin1String(kSettingsSection), QStringLiteral("ConstantSizeMax"), QString::number(sliderMax_->value()));
    WriteSetting(QLatin1String(kSettingsSection), QStringLiteral("ConstantSizeMin"), QString::number(sliderMin_->value()));
}

std::optional<QString> NewTargetDialog::DisplayDialog(const QString& targetType, const QString& defaultName) {
    // Available and CheckName both look names up under type_, so it has to be set before anything
    // is collected or checked.
    type_ = targetType;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CollectConstants();
    FillConstantList();
    if (targetType != QLatin1String(decisions::kDataPort)) {
        tabs_->removeTab(1);
    } else {
        CollectConnectors();
        FillConnectorList();
    }
    lblName_->setText(DeText(534, {TypeCaption(frontEnd_, targetType)}));
    txtName_->setText(defaultName);
    // setText signals only a real change; an empty proposal in an empty field would leave the
    // message and OK as they were without this direct call.
    CheckName();
    QApplication::restoreOverrideCursor();
    // Closing by the title bar runs neither button handler, so the flag must start out false for
    // that to count as a Cancel.
    accepted_ = false;
    DialogService::ExecModal(*this);
    if (!accepted_) return std::nullopt;
    return txtName_->text();
}

bool NewTargetDialog::Available(const QString& name) const {
    // A failing look-up counts as no such object: the name check refuses it when picked.
    try {
        return !session_.Objects().FindObject(S(type_), S(name));
    } catch (const std::exception&) {
        return true;
    }
}

void NewTargetDialog::CollectConstants() {
    constants_.clear();
    std::set<std::string> sources;
    std::set<QString> held;
    for (const decisions::DecisionRow& row : session_.Decisions().Rows()) {
        if (!row.selected || row.sourceId.empty()) continue;
        // The legacy source the decision was found in holds its cross-reference data.
        const auto source = records_ ? DecisionSourceOf(frontEnd_, records_, row.decisionId, row.sourceId) : std::nullopt;
        // Without records there is no source, so records_ is dereferenced only when set. The
        // insert fails for a source met before: three selected decisions from one source cause a
        // single read.
        if (!source || !sources.insert(source->id).second) continue;
        for (const std::string& text : decisions::CrossReference::Read(*records_, source->id).Constants()) {
            const QString name = Q(decisions::LiteralName(text));
            // Names are kept once, in the order found, with `held` as the quick index to
            // constants_. Empty names and those already borne by an object of type_ drop out here,
            // so the filters have fewer names to go through.
            if (name.isEmpty() || held.count(name) || !Available(name)) continue;
            held.insert(name);
            constants_.push_back(name);
        }
    }
}

void NewTargetDialog::FillConstantList() {
    // With sorting on, the tree would keep sorting while rows are added; switching it back on
    // below sorts once.
    lvNewObjects_->setSortingEnabled(false);
    lvNewObjects_->clear();
    const std::string pattern = S(txtPattern_->text());
    std::set<QString> shown;
    for (const QString& name : constants_) {
        const int length = static_cast<int>(name.size());
        // The look-up in Available comes last, after the tests that need no repository. Both ends
        // of the range count: with 5 and 8, a name of 4 or 9 characters is dropped, one of 5 or 8
        // kept. A minimum above the maximum leaves the list empty.
        if (!decisions::MatchesLike(S(name), pattern) || length < sliderMin_->value() || length > sliderMax_->value() ||
            !decisions::IsUsableTargetName(S(name)) || shown.count(name) || !Available(name))
            continue;
        shown.insert(name);
        new QTreeWidgetItem(lvNewObjects_, {name});
    }
    lvNewObjects_->setSortingEnabled(true);
    lvNewObjects_->resizeColumnToContents(0);
}

void NewTargetDialog::CollectConnectors() {
    connectors_.clear();
    std::set<QString> held;
    ObjectModel& objects = session_.Objects();
    const std::string scope = restricted_ ? frontEnd_.QueryScope() : std::string();
    for (const ObjectRef& connector : objects.ObjectsOfType("CONNECTOR", scope)) {
        // Names are compared trimmed; of two that differ only in outer blanks the first counts,
        // along with its online mark. Available asks about data ports here, so a connector is left
        // out once a data port bears its name.
        const QString name = Q(connector.name).trimmed();
        if (held.count(name) || !Available(name)) continue;
        held.insert(name);
        const std::string sourceType = ObjectModel::TypeOfId(objects.Attribute(connector.id, "Sid").value_or(std::string()));
        // Only these three source types clear the mark; any other type, a later one included,
        // counts as online.
        const bool online = sourceType != "JCL" && sourceType != "ECL" && sourceType != "WFL";
        connectors_.emplace_back(name, online);
    }
}

void NewTargetDialog::FillConnectorList() {
    lvNewConnectors_->setSortingEnabled(false);
    lvNewConnectors_->clear();
    const std::string pattern = S(txtPattern_->text());
    for (const auto& [name, online] : connectors_)
        if (decisions::MatchesLike(S(name), pattern))
            new QTreeWidgetItem(lvNewConnectors_, {name, online ? QStringLiteral("+") : QString()});
    lvNewConnectors_->setSortingEnabled(true);
    lvNewConnectors_->resizeColumnToContents(0);
}

void NewTargetDialog::CheckName() {
    // Set while this method writes the field itself: that setText signals textChanged and would
    // enter here again.
    if (writingName_) return;
    // An empty message does not mean that OK is on: an empty field turns it off without a word.
    // The colours are put back whenever the message is empty, or the red of the last bad name
    // would stay.
    const auto show = [this](bool usable, const QString& message) {
        ok_->setEnabled(usable);
        msg_->setText(message);
        QPalette palette = msg_->palette();
        palette.setColor(QPalette::WindowText, message.isEmpty() ? palette.color(QPalette::Text) : QColor(Qt::red));
        msg_->setPalette(palette);
        txtName_->setStyleSheet(message.isEmpty() ? QString() : QStringLiteral("color: red;"));
    };
    std::string name = decisions::TrimBlanks(S(txtName_->text()));
    if (name.empty()) {
        show(false, {});
        return;
    }
    // setText moves the cursor to the end, so the field is rewritten only when something was
    // really cut.
    if (const std::string cut = decisions::CutName(name); cut != name) {
        // A pasted name too long for the history is cut at once, in the field too.
        name = cut;
        writingName_ = true;
        txtName_->setText(Q(name));
        writingName_ = false;
    }
    const QString caption = TypeCaption(frontEnd_, type_);
    switch (decisions::CheckNewTargetName(session_.Objects(), S(type_), name)) {
    case decisions::NameCheck::Empty: show(false, {}); break;
    case decisions::NameCheck::Unusable:
        // The characters are listed for the user only; the rule itself sits behind
        // CheckNewTargetName, so a change there needs this text adapted.
        show(false, DeText(535, {caption, QStringLiteral("\r\n / \\ : * ? \" < > | , . ] [ = !")}));
        break;
    case decisions::NameCheck::InUse: show(false, DeText(536, {caption})); break;
    case decisions::NameCheck::Usable: show(true, {}); break;
    }
}

}  // namespace decisioneditor
