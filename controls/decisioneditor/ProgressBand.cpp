/*
 * Shows the progress of a long operation and lets the user ask for it to stop. The operation
 * starts a bar, steps it and stops it; stepping also lets waiting events run, which is how a click
 * on Cancel gets through. A request only sets a flag, which the operation has to poll.
 */
#include "controls/decisioneditor/ProgressBand.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace decisioneditor {

ProgressBand::ProgressBand(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Progress"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    main_ = new QProgressBar(this);
    main_->setObjectName(QStringLiteral("MainBar"));
    additional_ = new QProgressBar(this);
    additional_->setObjectName(QStringLiteral("AdditionalBar"));
    additional_->hide();
    for (QProgressBar* bar : {main_, additional_}) {
        bar->setMinimumWidth(120);
        bar->setTextVisible(false);
        layout->addWidget(bar, 1);
    }
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &ProgressBand::RequestCancel);
    sinceTick_.start();
}

void ProgressBand::StartMainBar(int maximum) {
    const bool wasBusy = mainRunning_ || additionalRunning_;
    // A maximum of 0, or a negative one, gives the range 0 to 0, which Qt shows as a moving bar
    // without a known end.
    main_->setRange(0, std::max(maximum, 0));
    main_->setValue(0);
    mainRunning_ = true;
    cancelRequested_ = false;
    cancel_->setEnabled(true);
    RunsChanged(wasBusy);
}

void ProgressBand::StartAdditionalBar(int maximum) {
    const bool wasBusy = mainRunning_ || additionalRunning_;
    additional_->setRange(0, std::max(maximum, 0));
    additional_->setValue(0);
    additional_->show();
    additionalRunning_ = true;
    RunsChanged(wasBusy);
}

void ProgressBand::StepMainBar(int step) {
    // QProgressBar ignores a value above its maximum, so an overshoot is cut: 95 plus 10 of 100
    // shows 100 instead of staying at 95.
    main_->setValue(std::min(main_->value() + step, main_->maximum()));
    Tick();
}

void ProgressBand::StepAdditionalBar(int step) {
    additional_->setValue(std::min(additional_->value() + step, additional_->maximum()));
    Tick();
}

void ProgressBand::StopMainBar() {
    const bool wasBusy = mainRunning_ || additionalRunning_;
    mainRunning_ = false;
    RunsChanged(wasBusy);
}

void ProgressBand::StopAdditionalBar() {
    const bool wasBusy = mainRunning_ || additionalRunning_;
    additionalRunning_ = false;
    additional_->hide();
    RunsChanged(wasBusy);
}

void ProgressBand::SetMainValue(int value) { main_->setValue(value); }
void ProgressBand::SetAdditionalValue(int value) { additional_->setValue(value); }
int ProgressBand::MainValue() const { return main_->value(); }
int ProgressBand::MainMaximum() const { return main_->maximum(); }

void ProgressBand::Tick() {
    // A long operation runs on the window's thread: give the user's input
    // (the Cancel button) its turn now and then.
    if (sinceTick_.elapsed() < 100) return;
    // Restarted before events run, so a handler that steps a bar soon after returns at the test
    // above instead of processing events again.
    sinceTick_.restart();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void ProgressBand::RequestCancel() {
    if (!mainRunning_) return;
    cancelRequested_ = true;
    cancel_->setEnabled(false);
}

// The callers take wasBusy before they change a flag. Main start, additional start, main stop,
// additional stop gives one busyStarted at the first and one busyEnded at the last.
void ProgressBand::RunsChanged(bool wasBusy) {
    const bool busy = mainRunning_ || additionalRunning_;
    if (busy && !wasBusy) emit busyStarted();
    if (!busy && wasBusy) emit busyEnded();
}

}  // namespace decisioneditor
