#pragma once
// The main window's central frame: the repository pane on the left (title
// bar, Tree/List tabs over the two browsers, splitter, Object Information),
// the MDI area, and the activity log pane along the bottom. Geometry comes
// from the twips layout (PaneLayout) through the one pixel adapter.
#include "guikit/PaneGeometry.h"
#include "guikit/PaneLayout.h"

#include <QWidget>

class ActivityLogView;
class ObjectInfoPane;
class QLabel;
class QMdiArea;
class QTabBar;
class QToolButton;
class RepositoryList;
class RepositoryTree;

// A pane's title bar: its caption and a close button.
class PaneTitleBar : public QWidget {
    Q_OBJECT
public:
    PaneTitleBar(const QString& name, const QString& caption, QWidget* parent);
    QLabel* Label() const { return label_; }
    QToolButton* CloseButton() const { return close_; }
    void SetActive(bool active);
    bool Active() const { return active_; }

signals:
    void closeClicked();
    // A press on the bar or its title.
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QPalette::ColorGroup ShownGroup(QPalette::ColorGroup group);

    QLabel* label_;
    QToolButton* close_;
    bool active_ = false;
};

// A splitter bar that reports where it was dropped (pixels, in its
// parent's coordinates).
class SplitterBar : public QWidget {
    Q_OBJECT
public:
    SplitterBar(const QString& name, Qt::Orientation orientation, QWidget* parent);

signals:
    void dropped(int position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int Position(QMouseEvent* event) const;
    Qt::Orientation orientation_;
    int grab_ = -1;  // the pointer's offset in the bar while dragging
};

class PaneFrame : public QWidget {
    Q_OBJECT
public:
    // The pane the Edit menu works on: the last one that took the focus or
    // a press on its title bar.
    enum class Pane { None, Repository, ObjectInfo, Log };
    // The Repository pane's close button: a plain close button; during a
    // long operation a freeze button (cyan); while the browsers are frozen
    // a release button (red).
    enum class Freeze { Plain, Freezable, Frozen };

    explicit PaneFrame(QWidget* parent);

    RepositoryTree* Tree() const { return tree_; }
    RepositoryList* List() const { return list_; }
    QTabBar* BrowserTab() const { return tabs_; }
    ObjectInfoPane* ObjectInfo() const { return objectInfo_; }
    ActivityLogView* Log() const { return log_; }
    QMdiArea* Mdi() const { return mdi_; }
    QWidget* ControlPane() const { return controlPane_; }
    // The activity log with its title bar and close button.
    QWidget* LogPane() const { return logPane_; }
    PaneLayout& Layout() { return layout_; }
    const PaneGeometry& Geometry() const { return geometry_; }

    // "Tree" or "List": the view of the selected tab.
    QString ActiveBrowser() const;
    // Selects the view's tab, made again when it was removed.
    void ShowBrowser(const QString& view);
    // The browser pop-up's Hide: removes the active view's tab and shows the
    // other; with one tab left the Repository pane closes.
    void HideActiveBrowser();
    QStringList BrowserTabs() const;
    void SetRepositoryVisible(bool visible);
    bool RepositoryVisible() const { return repositoryVisible_; }
    void SetObjectInfoVisible(bool visible);
    bool ObjectInfoVisible() const { return objectInfoVisible_; }
    void SetLogVisible(bool visible);
    bool LogVisible() const { return logVisible_; }

    Pane ActivePane() const { return activePane_; }
    // Makes the pane active; with `focus` the keyboard focus goes into it
    // (the visible browser, the Object Information text, the log).
    void ActivatePane(Pane pane, bool focus);
    // Object Information hidden, the Repository pane active with the focus.
    void HideObjectInfo();

    void SetFreeze(Freeze state, const QString& toolTip);
    Freeze FreezeState() const { return freeze_; }
    QToolButton* RepositoryCloseButton() const;

    // Titles of the Repository, Object Information and Activity Log panes
    // (an empty text keeps the title).
    void SetPaneTitles(const QString& repository, const QString& objectInfo, const QString& log);

    // The pane sizes in the per-user settings.
    void SaveLayout() const;
    void RestoreLayout();
    void Relayout();

signals:
    void activeBrowserChanged(const QString& view);
    // The pane was opened or closed, or a browser's tab removed or made again.
    void browsersShownChanged();
    void objectInfoVisibilityChanged(bool visible);
    void logVisibilityChanged(bool visible);
    void activePaneChanged(PaneFrame::Pane pane);
    // The Repository pane's close button was pressed; the window decides
    // by the freeze state.
    void repositoryCloseClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply(const PaneLayout::Rects& rects);
    void FocusChanged(QWidget* now);
    void SetActivePane(Pane pane);
    int TabOf(const QString& view) const;
    int AddBrowserTab(const QString& view);

    PaneLayout layout_;
    PaneGeometry geometry_;
    QWidget* controlPane_;
    PaneTitleBar* titleRepository_;
    QTabBar* tabs_;
    RepositoryTree* tree_;
    RepositoryList* list_;
    SplitterBar* splitter5_;
    PaneTitleBar* titleObjectInfo_;
    ObjectInfoPane* objectInfo_;
    SplitterBar* splitter2_;
    QMdiArea* mdi_;
    QWidget* logPane_;
    SplitterBar* splitter3_;
    PaneTitleBar* titleLog_;
    ActivityLogView* log_;
    bool repositoryVisible_ = false, objectInfoVisible_ = false, logVisible_ = false;
    Pane activePane_ = Pane::None;
    bool minimized_ = false;
    Freeze freeze_ = Freeze::Plain;
};
