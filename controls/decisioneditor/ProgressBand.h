#pragma once
// The progress control of the editor's "Progress" band: a main bar, an
// additional bar and a Cancel button. A run of a bar goes from its start to
// its stop; the control is busy from the first run's start to the last
// run's stop and says so (busyStarted, busyEnded). A cancel request stays
// until the next main run starts.
#include "controls/decisioneditor/Export.h"

#include <QElapsedTimer>
#include <QWidget>

class QProgressBar;
class QPushButton;

namespace decisioneditor {

class ZVDECISIONEDITOR_API ProgressBand : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBand(QWidget* parent = nullptr);

    void StartMainBar(int maximum);
    void StartAdditionalBar(int maximum);
    void StepMainBar(int step);
    void StepAdditionalBar(int step);
    void StopMainBar();
    void StopAdditionalBar();
    void SetMainValue(int value);
    void SetAdditionalValue(int value);
    // Lets pending input (the Cancel button) run, at most every 100 ms.
    void Tick();

    bool CancelRequested() const { return cancelRequested_; }
    bool MainBarRunning() const { return mainRunning_; }
    bool AdditionalBarRunning() const { return additionalRunning_; }
    int MainValue() const;
    int MainMaximum() const;
    void RequestCancel();

signals:
    void busyStarted();
    void busyEnded();

private:
    void RunsChanged(bool wasBusy);

    QProgressBar* main_;
    QProgressBar* additional_;
    QPushButton* cancel_;
    QElapsedTimer sinceTick_;
    bool mainRunning_ = false, additionalRunning_ = false, cancelRequested_ = false;
};

}  // namespace decisioneditor
