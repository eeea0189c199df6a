#pragma once
// The docking splitter of the editor window: keyed panes with caption bars
// in nested splits of two. A pane can be hidden (by its close button, when
// it may close, or by code) and shown again; one pane is the active one,
// its caption bar highlighted. The arrangement is kept as text: the split
// layout (PaneSplit) and, after ";", the hidden panes.
#include "controls/decisioneditor/Export.h"
#include "guikit/PaneSplit.h"

#include <QWidget>

#include <map>

class QLabel;
class QSplitter;
class QToolButton;

namespace decisioneditor {

class ZVDECISIONEDITOR_API DockPane : public QWidget {
    Q_OBJECT
public:
    DockPane(const QString& key, QWidget* parent = nullptr);
    const QString& Key() const { return key_; }
    void SetCaption(const QString& caption);
    QString Caption() const;
    void SetMayClose(bool mayClose);
    bool MayClose() const { return mayClose_; }
    void SetActiveMark(bool active);
    bool ActiveMark() const { return active_; }
    // The control shown in the pane (owned by the pane from now on).
    void SetContent(QWidget* content);
    QWidget* Content() const { return content_; }

signals:
    void closeClicked();
    void captionClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString key_;
    QLabel* caption_;
    QToolButton* close_;
    QWidget* bar_;
    QWidget* content_ = nullptr;
    bool mayClose_ = true, active_ = false;
};

class ZVDECISIONEDITOR_API DockSplitter : public QWidget {
    Q_OBJECT
public:
    DockSplitter(const QStringList& keys, QWidget* parent = nullptr);

    DockPane* Pane(const QString& key) const;
    // Builds the splits of `layout` (its panes are exactly the keys).
    void Arrange(const PaneSplit& layout);
    // The arrangement as text, and back; false (nothing changed) for a text
    // this splitter did not write.
    QString LayoutText() const;
    bool ApplyLayoutText(const QString& text);

    bool PaneVisible(const QString& key) const;
    void SetPaneVisible(const QString& key, bool visible);
    // Activating a pane marks it and raises paneActivated; the others lose
    // their mark.
    void SetActive(const QString& key, bool active);
    QString ActivePane() const;

signals:
    // Panes were shown, hidden or re-arranged.
    void layoutChanged();
    void paneActivated(const QString& key);

private:
    void UpdateSplitVisibility();

    std::map<QString, DockPane*> panes_;  // keys as given
    QWidget* root_ = nullptr;
    QStringList keys_;
};

}  // namespace decisioneditor
