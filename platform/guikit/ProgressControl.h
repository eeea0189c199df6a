#pragma once
// The progress band: a status text, a bar and a Cancel button, shown while
// a long operation runs. It is the window's ProgressSink; status texts for
// the status bar's panes are handed on through a signal.
#include "guikit/Export.h"
#include "workspace/FrontEnd.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class GUIKIT_API ProgressControl : public QWidget, public ProgressSink {
    Q_OBJECT
public:
    explicit ProgressControl(QWidget* parent = nullptr);

    // Nothing for a maximum of 0 or less; during a run only the maximum.
    void Show(int maximum) override;
    void Increase(int step) override;
    void Hide() override;
    void Status(const std::string& text, int panel) override;

    bool Active() const { return active_; }
    int Value() const;
    int Maximum() const;
    QString Text() const;

signals:
    void cancelRequested();
    void statusChanged(const QString& text, int panel);
    void activeChanged(bool active);

private:
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool active_ = false;
};
