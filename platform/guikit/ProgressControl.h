#pragma once
// The progress band: a status text, the main bar, an additional bar for an
// inner run and a Cancel button, shown while a long operation runs. It is
// the window's ProgressSink; status texts for the status bar's panes are
// handed on through a signal.
//
// Long operations run on the window's thread between their steps, so a step
// lets pending events run (the Cancel button, the freeze button): on the
// first step of a run and then at most every 150 ms, never while the run is
// held for a question and never from inside such a turn. Whatever runs in
// such a turn runs inside the run: it neither starts nor ends a bar, so it
// can never end the run whose step let it in.
#include "guikit/Export.h"
#include "workspace/FrontEnd.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class GUIKIT_API ProgressControl : public QWidget, public ProgressSink {
    Q_OBJECT
public:
    static constexpr int kPumpIntervalMs = 150;

    explicit ProgressControl(QWidget* parent = nullptr);

    // Nothing for a maximum of 0 or less; while the main bar runs only the
    // maximum changes.
    void Show(int maximum) override;
    void Increase(int step) override;
    void Set(int value) override;
    // Ends the display, both bars.
    void Hide() override;
    // The second bar; its end ends the display when the main bar is not running.
    void ShowAdditional(int maximum) override;
    void IncreaseAdditional(int step) override;
    void SetAdditional(int value) override;
    void HideAdditional() override;
    // Around a modal question in the middle of a run: no turns for pending
    // events while held; `holdChanged` lets the window unlock meanwhile.
    void Hold() override;
    void Release() override;
    void Status(const std::string& text, int panel) override;
    // The band's caption before the status text ("Working:").
    void SetCaption(const QString& caption);

    // A bar runs.
    bool Active() const { return mainRunning_ || additionalRunning_; }
    bool Held() const { return held_; }
    // Pending events are being let in from inside a run's step: the run
    // goes on after them.
    bool InTurn() const { return pumping_; }
    // The Cancel button was pressed during the current run.
    bool CancelPressed() const { return Active() && cancelled_; }
    int Value() const;
    int Maximum() const;
    int AdditionalValue() const;
    int AdditionalMaximum() const;
    bool AdditionalRunning() const { return additionalRunning_; }
    QString Text() const;

signals:
    void cancelRequested();
    void statusChanged(const QString& text, int panel);
    // A run starts (no bar ran before) / the last bar ended.
    void started();
    void ended();
    void holdChanged(bool held);

private:
    void RunsChanged(bool wasActive);
    void Pump();

    QLabel* caption_;
    QLabel* label_;
    QProgressBar* bar_;
    QProgressBar* additional_;
    QPushButton* cancel_;
    QElapsedTimer sincePump_;
    bool mainRunning_ = false, additionalRunning_ = false;
    bool cancelled_ = false, held_ = false, pumping_ = false, pumpedThisRun_ = false;
};
