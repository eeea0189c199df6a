/*
 * Drives two progress bars and lets pending events run from inside their steps. Show and
 * ShowAdditional open a run, Hide and HideAdditional close it; each takes Active() before its
 * change and hands it to RunsChanged, which signals only when that state flips. The four methods
 * that move a bar end in Pump, and while pumping_ is set the opening and closing methods return at
 * once.
 */
#include "guikit/ProgressControl.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {
// A bar with a maximum of 0 has no steps and stays as it is; otherwise 98 plus 5 of 100 stops at
// 100.
void Advance(QProgressBar& bar, int step) {
    if (bar.maximum() > 0)
        bar.setValue(std::clamp(bar.value() + step, 0, bar.maximum()));
}

// The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
void MoveTo(QProgressBar& bar, int value) { bar.setValue(std::clamp(value, 0, std::max(bar.maximum(), 0))); }
}  // namespace

ProgressControl::ProgressControl(QWidget* parent)
    : QWidget(parent), caption_(new QLabel(this)), label_(new QLabel(this)), bar_(new QProgressBar(this)), additional_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("Progress"));
    bar_->setObjectName(QStringLiteral("MainBar"));
    additional_->setObjectName(QStringLiteral("AdditionalBar"));
    cancel_->setObjectName(QStringLiteral("ProgressCancel"));
    // The window is locked during a run: the focus stays with the window.
    cancel_->setFocusPolicy(Qt::NoFocus);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setVisible(false);
    label_->setTextFormat(Qt::PlainText);
    bar_->setTextVisible(true);
    additional_->setTextVisible(true);
    additional_->setVisible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(caption_);
    layout->addWidget(label_, 1);
    layout->addWidget(bar_, 2);
    layout->addWidget(additional_, 2);
    layout->addWidget(cancel_);
    // The press is only recorded and announced; the operation itself has to look at it. The button
    // stays disabled until a later Show or ShowAdditional enables it again.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancel_->setEnabled(false);
        cancelled_ = true;
        emit cancelRequested();
    });
    setVisible(false);
}

void ProgressControl::Show(int maximum) {
    if (maximum <= 0 || pumping_)
        return;
    if (mainRunning_) {
        bar_->setMaximum(maximum);
        return;
    }
    const bool wasActive = Active();
    bar_->setRange(0, maximum);
    bar_->setValue(0);
    bar_->setVisible(true);
    cancelled_ = false;
    cancel_->setEnabled(true);
    mainRunning_ = true;
    RunsChanged(wasActive);
}

void ProgressControl::Increase(int step) {
    Advance(*bar_, step);
    Pump();
}

void ProgressControl::Set(int value) {
    MoveTo(*bar_, value);
    Pump();
}

void ProgressControl::Hide() {
    if (pumping_)
        return;
    const bool wasActive = Active();
    mainRunning_ = additionalRunning_ = false;
    additional_->setVisible(false);
    label_->clear();
    RunsChanged(wasActive);
}

void ProgressControl::ShowAdditional(int maximum) {
    if (pumping_)
        return;
    const bool wasActive = Active();
    additional_->setRange(0, std::max(maximum, 0));
    additional_->setValue(0);
    additional_->setVisible(true);
    // Alone, the second bar takes the main bar's place.
    bar_->setVisible(mainRunning_);
    // An inner bar that joins a running main bar must not wipe out a Cancel already pressed.
    if (!wasActive) {
        cancelled_ = false;
        cancel_->setEnabled(true);
    }
    additionalRunning_ = true;
    RunsChanged(wasActive);
}

void ProgressControl::IncreaseAdditional(int step) {
    Advance(*additional_, step);
    Pump();
}

void ProgressControl::SetAdditional(int value) {
    MoveTo(*additional_, value);
    Pump();
}

void ProgressControl::HideAdditional() {
    if (pumping_)
        return;
    const bool wasActive = Active();
    additionalRunning_ = false;
    additional_->setVisible(false);
    // Undoes the hiding by ShowAdditional, so the main bar is in place for the next run.
    bar_->setVisible(true);
    RunsChanged(wasActive);
}

// Holds do not nest: a second Hold does nothing and a single Release ends it.
void ProgressControl::Hold() {
    if (!Active() || held_)
        return;
    held_ = true;
    emit holdChanged(true);
}

void ProgressControl::Release() {
    if (!Active() || !held_)
        return;
    held_ = false;
    emit holdChanged(false);
}

void ProgressControl::Status(const std::string& text, int panel) {
    const QString status = QString::fromStdString(text);
    if (panel <= 1)
        label_->setText(status);
    emit statusChanged(status, panel);
}

void ProgressControl::RunsChanged(bool wasActive) {
    const bool active = Active();
    if (active == wasActive)
        return;
    setVisible(active);
    if (active) {
        pumpedThisRun_ = false;
        emit started();
        return;
    }
    // Release does nothing once no bar runs, so the hold is dropped here, or the next run would
    // start held.
    held_ = false;
    emit ended();
}

// pumpedThisRun_ lets the first step through whatever the timer says. After a turn that ends at 0
// ms, a step at 60 ms is skipped and one at 160 ms pumps again.
void ProgressControl::Pump() {
    if (!Active() || held_ || pumping_ || (pumpedThisRun_ && sincePump_.elapsed() < kPumpIntervalMs))
        return;
    pumping_ = true;
    pumpedThisRun_ = true;
    QCoreApplication::processEvents();
    // Restarted after the events, so the interval counts from the end of the turn, however long
    // that took.
    sincePump_.restart();
    pumping_ = false;
}

void ProgressControl::SetCaption(const QString& caption) {
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
}

int ProgressControl::Value() const { return bar_->value(); }
int ProgressControl::Maximum() const { return bar_->maximum(); }
int ProgressControl::AdditionalValue() const { return additional_->value(); }
int ProgressControl::AdditionalMaximum() const { return additional_->maximum(); }
QString ProgressControl::Text() const { return label_->text(); }
