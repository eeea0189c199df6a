/*
 * Builds captioned panes and the nested two-way splits that hold them, and turns an arrangement
 * into text and back. The panes stay in panes_ throughout, while the splits under root_ are thrown
 * away and rebuilt by Arrange. A pane merely signals clicks on its close button and caption bar;
 * the splitter connected to it does the hiding and marking. Whatever changes a pane's visibility
 * must then run UpdateSplitVisibility, or an emptied split would keep its room.
 */
#include "controls/decisioneditor/DockSplitter.h"

#include "guikit/PaneSplitters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace decisioneditor {

DockPane::DockPane(const QString& key, QWidget* parent) : QWidget(parent), key_(key) {
    setObjectName(key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new QWidget(this);
    bar_->setObjectName(key + QStringLiteral("CaptionBar"));
    bar_->setAutoFillBackground(true);
    auto* barLayout = new QHBoxLayout(bar_);
    barLayout->setContentsMargins(4, 1, 1, 1);
    caption_ = new QLabel(bar_);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setObjectName(key + QStringLiteral("Caption"));
    barLayout->addWidget(caption_, 1);
    close_ = new QToolButton(bar_);
    close_->setObjectName(key + QStringLiteral("Close"));
    close_->setAutoRaise(true);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setIconSize(QSize(10, 10));
    close_->setToolTip(tr("Close"));
    barLayout->addWidget(close_);
    layout->addWidget(bar_);
    connect(close_, &QToolButton::clicked, this, &DockPane::closeClicked);
    SetActiveMark(false);
}

void DockPane::SetCaption(const QString& caption) { caption_->setText(caption); }
QString DockPane::Caption() const { return caption_->text(); }

// Takes away the button, not the ability to hide: SetPaneVisible still hides such a pane for code,
// while ApplyLayoutText refuses a text that lists it as hidden.
void DockPane::SetMayClose(bool mayClose) {
    mayClose_ = mayClose;
    close_->setVisible(mayClose);
}

// The colours are read from roles that are not overwritten here, so the bar can switch back and
// forth without losing its normal look.
void DockPane::SetActiveMark(bool active) {
    active_ = active;
    QPalette palette = bar_->palette();
    palette.setColor(QPalette::Window, active ? palette.color(QPalette::Highlight) : palette.color(QPalette::Mid));
    palette.setColor(QPalette::WindowText,
                     active ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::BrightText));
    bar_->setPalette(palette);
    caption_->setPalette(palette);
}

void DockPane::SetContent(QWidget* content) {
    // deleteLater lets a control that is replaced from its own signal handler finish that call
    // first.
    if (content_) content_->deleteLater();
    content_ = content;
    if (content) {
        content->setParent(this);
        static_cast<QVBoxLayout*>(layout())->addWidget(content, 1);
    }
}

void DockPane::mousePressEvent(QMouseEvent* event) {
    // Presses on the caption label reach the pane because a plain label ignores them; the close
    // button keeps its own, so closing does not also activate.
    if (bar_->geometry().contains(event->position().toPoint())) emit captionClicked();
    QWidget::mousePressEvent(event);
}

DockSplitter::DockSplitter(const QStringList& keys, QWidget* parent) : QWidget(parent), keys_(keys) {
    setObjectName(QStringLiteral("Splitter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString& key : keys) {
        auto* pane = new DockPane(key, this);
        panes_[key] = pane;
        connect(pane, &DockPane::closeClicked, this, [this, key] { SetPaneVisible(key, false); });
        connect(pane, &DockPane::captionClicked, this, [this, key] { SetActive(key, true); });
    }
}

// Compares without case, unlike a lookup in the map, because keys may come from a kept text; null
// for an unknown key.
DockPane* DockSplitter::Pane(const QString& key) const {
    for (const auto& [name, pane] : panes_)
        if (name.compare(key, Qt::CaseInsensitive) == 0) return pane;
    return nullptr;
}

void DockSplitter::Arrange(const PaneSplit& layout) {
    for (auto& [key, pane] : panes_) pane->setParent(this);  // out of the old splits before they go
    delete root_;
    root_ = BuildSplitters(layout, [this](const QString& key) -> QWidget* { return Pane(key); });
    QList<QSplitter*> splitters = root_->findChildren<QSplitter*>();
    // findChildren leaves out root_ itself, so the top split is added here; without it, dragging
    // its handle would not raise layoutChanged. The connections are made anew each time since the
    // old ones died with the old splits.
    if (auto* top = qobject_cast<QSplitter*>(root_)) splitters << top;
    for (QSplitter* splitter : splitters) {
        splitter->setHandleWidth(4);  // 60 twips
        connect(splitter, &QSplitter::splitterMoved, this, &DockSplitter::layoutChanged);
    }
    this->layout()->addWidget(root_);
    UpdateSplitVisibility();
    emit layoutChanged();
}

// Hidden panes stay in the split layout and are listed again after the semicolon in the order of
// keys_: with Log hidden the text ends in ";Log", with nothing hidden in ";".
QString DockSplitter::LayoutText() const {
    QStringList hidden;
    for (const QString& key : keys_)
        if (!PaneVisible(key)) hidden << key;
    const PaneSplit layout = root_ ? ReadSplitters(root_, [](QWidget* pane) { return static_cast<DockPane*>(pane)->Key(); })
                                   : PaneSplit();
    return WritePaneSplit(layout) + QLatin1Char(';') + hidden.join(u',');
}

// All checks come before Arrange, so a refused text leaves the panes as they were.
bool DockSplitter::ApplyLayoutText(const QString& text) {
    const qsizetype semicolon = text.indexOf(u';');
    QString error;
    // Without a semicolon the position is -1 and left(-1) gives the whole text, which then counts
    // as a layout with nothing hidden.
    const auto layout = ReadPaneSplit(text.left(semicolon), keys_, error);
    if (!layout) return false;
    const QStringList hidden = semicolon < 0 ? QStringList() : text.mid(semicolon + 1).split(u',', Qt::SkipEmptyParts);
    for (const QString& key : hidden)
        if (!Pane(key) || !Pane(key)->MayClose()) return false;
    // Arrange already raises layoutChanged, before the hidden panes are set; a listener that saves
    // the layout gets the final state from the second signal below.
    Arrange(*layout);
    for (const QString& key : keys_) panes_[key]->setVisible(!hidden.contains(key, Qt::CaseInsensitive));
    UpdateSplitVisibility();
    emit layoutChanged();
    return true;
}

bool DockSplitter::PaneVisible(const QString& key) const {
    const DockPane* pane = Pane(key);
    // isHidden asks about the pane itself; isVisible would also be false while the window is not
    // yet shown.
    return pane && !pane->isHidden();
}

void DockSplitter::SetPaneVisible(const QString& key, bool visible) {
    DockPane* pane = Pane(key);
    // An unchanged state ends here, so no layoutChanged is raised for it.
    if (!pane || PaneVisible(key) == visible) return;
    pane->setVisible(visible);
    // A hidden pane gives up its mark and no other pane takes it, so ActivePane may return an
    // empty key.
    if (!visible && pane->ActiveMark()) pane->SetActiveMark(false);
    UpdateSplitVisibility();
    emit layoutChanged();
}

// Unmarking raises no signal, whereas activating raises paneActivated even for the pane already
// active. A hidden pane is not shown by this.
void DockSplitter::SetActive(const QString& key, bool active) {
    DockPane* pane = Pane(key);
    if (!pane) return;
    if (!active) {
        pane->SetActiveMark(false);
        return;
    }
    for (auto& [name, other] : panes_) other->SetActiveMark(other == pane);
    emit paneActivated(pane->Key());
}

QString DockSplitter::ActivePane() const {
    for (const auto& [key, pane] : panes_)
        if (pane->ActiveMark()) return key;
    return {};
}

void DockSplitter::UpdateSplitVisibility() {
    // A split whose two parts are hidden hides itself, so its neighbour takes the room.
    if (!root_) return;
    std::function<bool(QWidget*)> visible = [&](QWidget* widget) {
        auto* splitter = qobject_cast<QSplitter*>(widget);
        // With isVisible here, a pane inside a hidden split would count as hidden and the split
        // could not come back.
        if (!splitter) return !widget->isHidden();
        // Both parts are visited before they are combined, so the second subtree is updated even
        // when the first is visible.
        const bool first = visible(splitter->widget(0));
        const bool second = visible(splitter->widget(1));
        splitter->setVisible(first || second);
        return first || second;
    };
    visible(root_);
}

}  // namespace decisioneditor
