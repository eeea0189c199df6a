#pragma once
// The box behind DialogService::MessageBox and QuestionBox: a picture, the
// prompt as plain text, and one button per caption in a centred row.
#include "dialogs/DialogService.h"

#include <QDialog>

class QPushButton;

class MessBox : public QDialog {
    Q_OBJECT
public:
    MessBox(QWidget* owner, const QString& title, const QString& prompt, const QStringList& captions,
            DialogIcon icon);
    // The caption pressed, as given; empty when the box was closed.
    const QString& Result() const { return result_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Press(int index);
    QStringList captions_;
    QString result_;
    int cancelIndex_ = -1;
};

// A caption as compared: without '&', case ignored.
bool SameCaption(const QString& a, const QString& b);
