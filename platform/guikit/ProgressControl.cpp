#include "guikit/ProgressControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

ProgressControl::ProgressControl(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), bar_(new QProgressBar(this)), cancel_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("Progress"));
    cancel_->setObjectName(QStringLiteral("ProgressCancel"));
    label_->setTextFormat(Qt::PlainText);
    bar_->setTextVisible(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label_, 1);
    layout->addWidget(bar_, 2);
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancel_->setEnabled(false);
        emit cancelRequested();
    });
    setVisible(false);
}

void ProgressControl::Show(int maximum) {
    if (maximum <= 0)
        return;
    // A second start during a run only sets the new maximum.
    if (active_) {
        bar_->setMaximum(maximum);
        return;
    }
    bar_->setRange(0, maximum);
    bar_->setValue(0);
    cancel_->setEnabled(true);
    active_ = true;
    setVisible(true);
    emit activeChanged(true);
}

void ProgressControl::Increase(int step) {
    if (bar_->maximum() > 0)
        bar_->setValue(std::min(bar_->value() + step, bar_->maximum()));
}

void ProgressControl::Hide() {
    active_ = false;
    setVisible(false);
    label_->clear();
    emit activeChanged(false);
}

void ProgressControl::Status(const std::string& text, int panel) {
    const QString status = QString::fromStdString(text);
    if (panel <= 1)
        label_->setText(status);
    emit statusChanged(status, panel);
}

int ProgressControl::Value() const { return bar_->value(); }
int ProgressControl::Maximum() const { return bar_->maximum(); }
QString ProgressControl::Text() const { return label_->text(); }
