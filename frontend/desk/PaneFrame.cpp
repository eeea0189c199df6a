/*
 * Builds the main window's central frame and keeps its panes placed, titled and remembered between
 * runs. A resize, a dropped splitter or a visibility switch first changes the twips layout;
 * Relayout then asks it for fresh rectangles and Apply moves the widgets in pixels. Splitter bars
 * only report a drop, and title bars only report clicks, so the frame holds the state. Focus
 * changes and title bar presses both end in SetActivePane, which announces a pane only when it
 * differs from the last. RestoreLayout reads back what SaveLayout and SetObjectInfoVisible stored.
 */
#include "frontend/desk/PaneFrame.h"

#include "guikit/ActivityLogView.h"
#include "guikit/ObjectDetails.h"
#include "guikit/RepositoryBrowser.h"
#include "workspace/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <utility>

namespace {
const QString kTree = QStringLiteral("Tree");
const QString kList = QStringLiteral("List");

// Reads a size as a number and cuts off its fraction. Missing text, text that is no number, and
// values that come to zero or less give the fallback: "2400.7" yields 2400, while "0.5" becomes 0
// and so yields the fallback.
int SettingTwips(const char* section, const char* key, int fallback) {
    bool ok = false;
    int value = int(UserSettings::Value(QLatin1String(section), QLatin1String(key)).toDouble(&ok));
    return ok && value > 0 ? value : fallback;
}

void SetTwips(const char* section, const char* key, int twips) {
    UserSettings::SetValue(QLatin1String(section), QLatin1String(key), QString::number(twips));
}
}  // namespace

PaneTitleBar::PaneTitleBar(const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent), label_(new QLabel(caption, this)), close_(new QToolButton(this)) {
    setObjectName(name);
    // Captions can be replaced through SetPaneTitles; as plain text, any markup characters in them
    // show literally.
    label_->setTextFormat(Qt::PlainText);
    close_->setObjectName(name + QStringLiteral("Close"));
    close_->setAutoRaise(true);
    // A title bar's button never holds the focus: it would make its pane
    // the active one.
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setToolTip(tr("Hide"));
    connect(close_, &QToolButton::clicked, this, &PaneTitleBar::closeClicked);
    label_->installEventFilter(this);
    SetActive(false);
}

void PaneTitleBar::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    emit pressed();
}

// Watches the caption label, so that a press on the text counts as a press on the bar. The event
// is passed on to the base class, not swallowed.
bool PaneTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::MouseButtonPress)
        emit pressed();
    return QWidget::eventFilter(watched, event);
}

void PaneTitleBar::SetActive(bool active) {
    active_ = active;
    setProperty("active", active);
    // Each colour group keeps its own text colour: a bar turned while its
    // pane is locked must read again once the pane is enabled. A locked bar
    // keeps the colours it had (the disabled ones put grey text on a grey
    // bar): its pane is still the one it names.
    const QPalette::ColorRole role = active ? QPalette::HighlightedText : QPalette::WindowText;
    // Colours are read from the bar's palette, not the label's: the label's WindowText was
    // overwritten by the previous call, so reading it back would keep the highlighted text colour
    // on a bar that is no longer active.
    QPalette p = label_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, palette().color(ShownGroup(group), role));
    label_->setPalette(p);
    update();
}

// Maps the disabled group to the active one. SetActive (text) and paintEvent (background) both go
// through it, which keeps the two colours a matching pair on a locked pane.
QPalette::ColorGroup PaneTitleBar::ShownGroup(QPalette::ColorGroup group) {
    return group == QPalette::Disabled ? QPalette::Active : group;
}

void PaneTitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette::ColorGroup group = ShownGroup(palette().currentColorGroup());
    painter.fillRect(rect(), palette().color(group, active_ ? QPalette::Highlight : QPalette::Mid));
}

// The orientation is that of the bar itself: a vertical bar moves sideways and reports x, a
// horizontal one moves up and down and reports y. The filled background is what makes the change
// of colour role during a drag visible.
SplitterBar::SplitterBar(const QString& name, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    setObjectName(name);
    setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    setAutoFillBackground(true);
}

// The pointer is measured in the parent's coordinates because the bar moves under it; positions in
// the bar's own coordinates would shift with every move.
int SplitterBar::Position(QMouseEvent* event) const {
    QPoint inParent = mapToParent(event->position().toPoint());
    return orientation_ == Qt::Vertical ? inParent.x() : inParent.y();
}

// Starts a drag with the left button; a further press during the drag is ignored, so the grab
// offset stays fixed. A bar at x 200 pressed 3 pixels in has grab_ 3; with the pointer at 253 in
// the parent, the bar goes to 250 and does not jump to the pointer.
void SplitterBar::mousePressEvent(QMouseEvent* event) {
    if (grab_ >= 0 || event->button() != Qt::LeftButton)
        return;
    grab_ = orientation_ == Qt::Vertical ? event->position().toPoint().x() : event->position().toPoint().y();
    setBackgroundRole(QPalette::Dark);
    raise();
}

// Only the bar follows the pointer. The panes keep their places until the drop, when the frame
// lays everything out again.
void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    if (grab_ < 0)
        return;
    int p = Position(event) - grab_;
    move(orientation_ == Qt::Vertical ? QPoint(p, y()) : QPoint(x(), p));
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    if (grab_ < 0)
        return;
    int p = Position(event) - grab_;
    // The drag is over before the signal goes out, since the frame's handlers lay out at once and
    // give the bar its final place. The drop position was computed above, while the offset was
    // still known.
    grab_ = -1;
    setBackgroundRole(QPalette::Window);
    emit dropped(p);
}

// The screen's dots per inch set the scale between twips and pixels; without a parent or its
// screen 96 is taken, where one pixel is 15 twips.
PaneFrame::PaneFrame(QWidget* parent)
    : QWidget(parent), geometry_(parent && parent->screen() ? parent->screen()->logicalDotsPerInch() : 96.0) {
    setObjectName(QStringLiteral("PaneFrame"));
    controlPane_ = new QWidget(this);
    controlPane_->setObjectName(QStringLiteral("ControlPane"));
    titleRepository_ = new PaneTitleBar(QStringLiteral("TitleBarRepository"), tr("Repository"), controlPane_);
    tabs_ = new QTabBar(controlPane_);
    tabs_->setObjectName(QStringLiteral("BrowserTab"));
    tabs_->setDrawBase(false);
    // The tabs are made before currentChanged is connected: the first tab becomes current at once,
    // and a Relayout at that point would use browsers and panes that do not exist yet.
    AddBrowserTab(kTree);
    AddBrowserTab(kList);
    tree_ = new RepositoryTree(controlPane_);
    list_ = new RepositoryList(controlPane_);
    splitter5_ = new SplitterBar(QStringLiteral("Splitter5"), Qt::Horizontal, controlPane_);
    titleObjectInfo_ = new PaneTitleBar(QStringLiteral("TitleBarObjectInfo"), tr("Object Information"), controlPane_);
    objectInfo_ = new ObjectInfoPane(controlPane_);
    splitter2_ = new SplitterBar(QStringLiteral("Splitter2"), Qt::Vertical, controlPane_);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    logPane_ = new QWidget(this);
    logPane_->setObjectName(QStringLiteral("LogPane"));
    splitter3_ = new SplitterBar(QStringLiteral("Splitter3"), Qt::Horizontal, logPane_);
    titleLog_ = new PaneTitleBar(QStringLiteral("TitleBarLog"), tr("Activity Log"), logPane_);
    log_ = new ActivityLogView(logPane_);

    layout_.SetCoolBarHeight(0);  // the tool bands live in the main window's tool area
    setMinimumSize(geometry_.ToPixels(PaneLayout::kMinWindowWidth), geometry_.ToPixels(PaneLayout::kMinWindowHeight));

    // The layout runs first, so the newly chosen browser is already the one shown when listeners
    // hear of the change.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) {
        Relayout();
        emit activeBrowserChanged(ActiveBrowser());
    });
    connect(titleRepository_, &PaneTitleBar::closeClicked, this, &PaneFrame::repositoryCloseClicked);
    connect(titleObjectInfo_, &PaneTitleBar::closeClicked, this, &PaneFrame::HideObjectInfo);
    connect(titleRepository_, &PaneTitleBar::pressed, this, [this] { ActivatePane(Pane::Repository, true); });
    connect(titleObjectInfo_, &PaneTitleBar::pressed, this, [this] { ActivatePane(Pane::ObjectInfo, true); });
    connect(titleLog_, &PaneTitleBar::pressed, this, [this] { ActivatePane(Pane::Log, true); });
    connect(titleLog_, &PaneTitleBar::closeClicked, this, [this] { SetLogVisible(false); });
    connect(splitter2_, &SplitterBar::dropped, this, [this](int x) {
        layout_.DropSplitter2(geometry_.ToTwips(x));
        Relayout();
    });
    connect(splitter5_, &SplitterBar::dropped, this, [this](int y) {
        layout_.DropSplitter5(geometry_.ToTwips(y));
        Relayout();
    });
    // The bar reports y within the log pane, while the layout is given y within the frame, hence
    // the pane's own y is added. With the pane at 600 and the bar pulled up to -50, the drop is at
    // 550 pixels, or 8250 twips at 96 dots per inch.
    connect(splitter3_, &SplitterBar::dropped, this, [this](int y) {
        layout_.DropSplitter3(geometry_.ToTwips(logPane_->y() + y));
        Relayout();
    });
    // Both panes start closed, in the layout as well as on screen; RestoreLayout opens them from
    // the settings.
    SetRepositoryVisible(false);
    SetLogVisible(false);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
    if (parent)
        parent->installEventFilter(this);
}

// A minimized window keeps its log pane's height for the restore.
bool PaneFrame::eventFilter(QObject* watched, QEvent* event) {
    // The parent must be the top-level window, as that is the widget that receives window state
    // changes. The exchange lets only a real flip through: going from normal to maximized leaves
    // the flag as it was and does nothing here.
    if (watched == parent() && event->type() == QEvent::WindowStateChange) {
        const bool minimized = window()->isMinimized();
        if (minimized != std::exchange(minimized_, minimized)) {
            if (minimized)
                layout_.Minimized();
            else
                layout_.Restored();
            Relayout();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The pane that holds the focus shows an active title bar; a focus that
// goes to no pane (a tool window, the menu bar) leaves the pane the Edit
// menu works on as it was.
void PaneFrame::FocusChanged(QWidget* now) {
    const bool inLog = now && logPane_->isAncestorOf(now);
    const bool inInfo = now == objectInfo_;
    // Object Information lies inside the control pane, so it has to be excluded here or both title
    // bars would turn active. With no focus widget at all, all three tests are false: the bars go
    // inactive but activePane_ stays.
    const bool inRepository = now && controlPane_->isAncestorOf(now) && !inInfo;
    titleLog_->SetActive(inLog);
    titleObjectInfo_->SetActive(inInfo);
    titleRepository_->SetActive(inRepository);
    const Pane pane = inLog ? Pane::Log : inInfo ? Pane::ObjectInfo : inRepository ? Pane::Repository : activePane_;
    SetActivePane(pane);
}

void PaneFrame::SetActivePane(Pane pane) {
    if (std::exchange(activePane_, pane) == pane)
        return;
    // Indexed by the enum's value, so the names must stand in the order of Pane; a new pane needs
    // its name at the same position.
    static const char* const kNames[] = {"None", "Repository", "ObjectInfo", "Log"};
    setProperty("activePane", QLatin1String(kNames[int(pane)]));
    emit activePaneChanged(pane);
}

// A pane other than the log or Object Information, None included, leads to the browser of the
// selected tab. When setFocus moves the focus, FocusChanged has already set the bars and announced
// the pane, and the calls below then change nothing; they matter when the target is hidden,
// disabled or `focus` is false.
void PaneFrame::ActivatePane(Pane pane, bool focus) {
    QWidget* target = pane == Pane::Log          ? static_cast<QWidget*>(log_)
                      : pane == Pane::ObjectInfo ? static_cast<QWidget*>(objectInfo_)
                      : ActiveBrowser() == kList ? static_cast<QWidget*>(list_)
                                                 : static_cast<QWidget*>(tree_);
    if (focus && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
    // The bars follow even when the focus could not move.
    titleRepository_->SetActive(pane == Pane::Repository);
    titleObjectInfo_->SetActive(pane == Pane::ObjectInfo);
    titleLog_->SetActive(pane == Pane::Log);
    SetActivePane(pane);
}

// Hidden first, then activated: hiding a focused widget lets Qt pass the focus to some other one,
// and the activation afterwards puts it into the browser.
void PaneFrame::HideObjectInfo() {
    SetObjectInfoVisible(false);
    ActivatePane(Pane::Repository, true);
}

// Changes only the button's look and the remembered state. In the Plain state the given tool tip
// is ignored and the empty style sheet removes the tint.
void PaneFrame::SetFreeze(Freeze state, const QString& toolTip) {
    freeze_ = state;
    QToolButton* button = titleRepository_->CloseButton();
    const char* colour = state == Freeze::Frozen ? "#ff0000" : state == Freeze::Freezable ? "#00ffff" : nullptr;
    button->setStyleSheet(colour ? QStringLiteral("QToolButton { background-color: %1; }").arg(QLatin1String(colour)) : QString());
    button->setToolTip(state == Freeze::Plain ? tr("Hide") : toolTip);
}

QToolButton* PaneFrame::RepositoryCloseButton() const { return titleRepository_->CloseButton(); }

// Searches by the view name in the tab's data, as positions shift when a tab is removed and
// captions are translated. Gives -1 for a view whose tab is gone.
int PaneFrame::TabOf(const QString& view) const {
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabData(i).toString().compare(view, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList PaneFrame::BrowserTabs() const {
    QStringList views;
    for (int i = 0; i < tabs_->count(); ++i)
        views << tabs_->tabData(i).toString();
    return views;
}

QString PaneFrame::ActiveBrowser() const {
    return tabs_->currentIndex() >= 0 ? tabs_->tabData(tabs_->currentIndex()).toString() : kTree;
}

// The tree's tab stands first, the list's last.
int PaneFrame::AddBrowserTab(const QString& view) {
    // Inserting the tree at 0 moves an existing list tab from 0 to 1, so indexes taken before this
    // call may be stale; use the returned one.
    const bool list = view == kList;
    const int tab = list ? tabs_->addTab(style()->standardIcon(QStyle::SP_FileDialogListView), tr("Search"))
                         : tabs_->insertTab(0, style()->standardIcon(QStyle::SP_DirIcon), tr("Browser"));
    tabs_->setTabData(tab, view);
    return tab;
}

void PaneFrame::ShowBrowser(const QString& view) {
    // Anything but "List", in any letter case, means the tree, so an unknown value in the settings
    // still opens a browser.
    const QString shown = view.compare(kList, Qt::CaseInsensitive) == 0 ? kList : kTree;
    SetRepositoryVisible(true);
    const int tab = TabOf(shown);
    tabs_->setCurrentIndex(tab >= 0 ? tab : AddBrowserTab(shown));
    Relayout();
    // Tells of a tab made again. Opening a closed pane was already announced by
    // SetRepositoryVisible, so the signal can come twice in one call.
    if (tab < 0) emit browsersShownChanged();
}

void PaneFrame::HideActiveBrowser() {
    // The last tab is never removed, only the pane closed, so there is always a view to come back
    // to.
    if (tabs_->count() < 2) {
        SetRepositoryVisible(false);
        return;
    }
    const int hidden = tabs_->currentIndex();
    // The other tab is selected before the removal, so the choice is not left to the tab bar. With
    // the tree at 0 active, the list at 1 is selected, 0 is removed and the list ends up at 0.
    tabs_->setCurrentIndex(hidden == 0 ? 1 : 0);
    tabs_->removeTab(hidden);
    Relayout();
    emit browsersShownChanged();
}

void PaneFrame::SetRepositoryVisible(bool visible) {
    const bool changed = std::exchange(repositoryVisible_, visible) != visible;
    layout_.SetControlPaneVisible(visible);
    controlPane_->setVisible(visible);
    Relayout();
    if (changed) emit browsersShownChanged();
}

// Stores the setting at once, which is why SaveLayout leaves it out. The widgets are shown or
// hidden by Apply, as they have no pane widget of their own.
void PaneFrame::SetObjectInfoVisible(bool visible) {
    if (objectInfoVisible_ == visible)
        return;
    objectInfoVisible_ = visible;
    layout_.SetObjectInfoVisible(visible);
    UserSettings::SetValue(QStringLiteral("ObjectInfo"), QStringLiteral("Visible"), visible ? QStringLiteral("1") : QStringLiteral("0"));
    Relayout();
    emit objectInfoVisibilityChanged(visible);
}

// Has no early return: the constructor relies on it to apply false over false. The signal
// therefore goes out on every call, also without a change.
void PaneFrame::SetLogVisible(bool visible) {
    logVisible_ = visible;
    layout_.SetLogVisible(visible);
    logPane_->setVisible(visible);
    Relayout();
    emit logVisibilityChanged(visible);
}

void PaneFrame::SetPaneTitles(const QString& repository, const QString& objectInfo, const QString& log) {
    for (const auto& [bar, title] : {std::pair{titleRepository_, repository}, std::pair{titleObjectInfo_, objectInfo},
                                     std::pair{titleLog_, log}})
        if (!title.isEmpty())
            bar->Label()->setText(title);
}

void PaneFrame::SaveLayout() const {
    SetTwips("Browser", "Width", layout_.ControlPaneWidth());
    // The stored "Height" is the top of the splitter below the browsers, not the height of the
    // pane.
    SetTwips("Browser", "Height", layout_.Splitter5Top());
    UserSettings::SetValue(QStringLiteral("Browser"), QStringLiteral("View"), ActiveBrowser());
    SetTwips("Activity Log\\Window", "Height", layout_.LogPaneHeight());
    UserSettings::SetValue(QStringLiteral("Activity Log\\Window"), QStringLiteral("Visible"),
                           logVisible_ ? QStringLiteral("1") : QStringLiteral("0"));
}

// The fallbacks are shares of the frame's present size, so the frame should have its real size by
// now. At 1200 by 800 pixels and 96 dots per inch, that is 18000 by 12000 twips: width 6000, split
// at 8000, log height 2400. Sizes are set before the visibility calls, which lay out at once.
void PaneFrame::RestoreLayout() {
    const int width = geometry_.ToTwips(this->width()), height = geometry_.ToTwips(this->height());
    layout_.SetControlPaneWidth(SettingTwips("Browser", "Width", width / 3));
    // The browsers keep most of the pane unless the user moves the split.
    layout_.SetSplitter5Top(SettingTwips("Browser", "Height", height * 2 / 3));
    layout_.SetLogPaneHeight(SettingTwips("Activity Log\\Window", "Height", height / 5));
    SetObjectInfoVisible(UserSettings::Value(QStringLiteral("ObjectInfo"), QStringLiteral("Visible"), QStringLiteral("0")) ==
                         QLatin1String("1"));
    // The defaults are opposite: without settings the log is shown and Object Information is not.
    // Any stored value but "0" opens the log, while only "1" opens Object Information.
    SetLogVisible(UserSettings::Value(QStringLiteral("Activity Log\\Window"), QStringLiteral("Visible"), QStringLiteral("1")) !=
                  QLatin1String("0"));
    ShowBrowser(UserSettings::Value(QStringLiteral("Browser"), QStringLiteral("View"), kTree));
}

void PaneFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

// Hands the layout the present size and minimized state, then applies the result. It keeps no
// state of its own, so an extra call does no harm; any change to layout_ needs one to become
// visible.
void PaneFrame::Relayout() {
    layout_.WindowResized(geometry_.ToTwips(width()), geometry_.ToTwips(height()), window()->isMinimized());
    Apply(layout_.Layout());
}

void PaneFrame::Apply(const PaneLayout::Rects& r) {
    const PaneGeometry& g = geometry_;
    g.Place(controlPane_, r.control.pane);
    g.Place(mdi_, r.mdiArea);
    g.Place(logPane_, r.log.pane);
    g.Place(titleRepository_, r.control.titleRepository);
    g.Place(titleRepository_->Label(), r.control.titleLabel3);
    g.Place(titleRepository_->CloseButton(), r.control.closeButton3);
    // The tab bar's height is the gap down to the browsers, not the layout's own tab height: a top
    // at 300 and browsers at 660 give 360 twips, with no strip left between them.
    g.Place(tabs_, {r.control.browserTab.left, r.control.browserTab.top, r.control.browserTab.width,
                    r.control.browsers.top - r.control.browserTab.top});
    g.Place(tree_, r.control.browsers);
    g.Place(list_, r.control.browsers);
    // Both browsers occupy the same rectangle, so exactly one may be visible.
    tree_->setVisible(ActiveBrowser() == kTree);
    list_->setVisible(ActiveBrowser() == kList);
    g.Place(splitter5_, r.control.splitter5);
    g.Place(titleObjectInfo_, r.control.titleObjectInfo);
    g.Place(titleObjectInfo_->Label(), r.control.titleLabel4);
    g.Place(titleObjectInfo_->CloseButton(), r.control.closeButton4);
    g.Place(objectInfo_, r.control.browserHint);
    for (QWidget* w : {static_cast<QWidget*>(splitter5_), static_cast<QWidget*>(titleObjectInfo_),
                       static_cast<QWidget*>(objectInfo_)})
        w->setVisible(objectInfoVisible_);
    g.Place(splitter2_, r.control.splitter2);
    g.Place(splitter3_, r.log.splitter3);
    g.Place(titleLog_, r.log.titleLog);
    g.Place(titleLog_->Label(), r.log.titleLabel5);
    g.Place(titleLog_->CloseButton(), r.log.closeButton5);
    g.Place(log_, r.log.log);
}
