/*
 * Asks the user a question and answers with the text of the button pressed, not with a dialog
 * code. The constructor lays out the box and settles which button Enter and Escape stand for,
 * looking for them by caption through SameCaption. Clicks and Escape meet in Press, which stores
 * the caption before it ends the dialog.
 */
#include "dialogs/MessageBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QStyle::StandardPixmap PixmapOf(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::Information: return QStyle::SP_MessageBoxInformation;
    case DialogIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case DialogIcon::Critical: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxWarning;
    }
}

QString Bare(const QString& caption) { return QString(caption).remove(u'&'); }

}  // namespace

bool SameCaption(const QString& a, const QString& b) {
    return Bare(a).compare(Bare(b), Qt::CaseInsensitive) == 0;
}

MessBox::MessBox(QWidget* owner, const QString& title, const QString& prompt, const QStringList& captions,
                 DialogIcon icon)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      captions_(captions) {
    setObjectName("MessBox");
    setWindowTitle(title);
    auto* body = new QHBoxLayout;
    if (icon != DialogIcon::None) {
        auto* picture = new QLabel;
        picture->setObjectName("Pict");
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        picture->setPixmap(style()->standardIcon(PixmapOf(icon), nullptr, this).pixmap(side, side));
        picture->setAlignment(Qt::AlignTop);
        body->addWidget(picture);
        body->addSpacing(12);
    }
    // Texts written for other systems end lines with CR LF or LF CR: one break each.
    QString lines = prompt;
    // Pairs go before single characters: were lone CRs replaced first, each CR LF would turn into
    // two breaks. As it stands, CR LF CR LF becomes two line feeds and a lone CR one.
    lines.replace("\r\n", "\n").replace("\n\r", "\n").replace(u'\r', u'\n');
    auto* text = new QLabel(lines);
    text->setObjectName("Prompt");
    text->setTextFormat(Qt::PlainText);  // names and paths are never markup
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The prompt's own width plus 8 pixels, up to 420: a short text gets a small box, a longer one
    // wraps.
    text->setMinimumWidth(qMin(420, text->fontMetrics().horizontalAdvance(lines) + 8));
    body->addWidget(text, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    // Enter answers the default: "OK" where there is one, else the first
    // button (Yes of Yes/No), as the system's message boxes do.
    qsizetype defaultIndex = 0;
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (SameCaption(captions[i], "OK")) {
            defaultIndex = i;
            break;
        }
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QPushButton(captions[i]);
        button->setObjectName(QString("Button%1").arg(i));
        // Qt makes buttons in a dialog auto-default, and Enter would then press the focused one
        // instead of the default chosen above.
        button->setAutoDefault(false);
        if (SameCaption(captions[i], "Cancel") && cancelIndex_ < 0) cancelIndex_ = i;
        button->setDefault(i == defaultIndex);
        connect(button, &QPushButton::clicked, this, [this, i] { Press(i); });
        row->addWidget(button);
    }
    row->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addSpacing(8);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MessBox::Press(int index) {
    // Kept with any '&' it has, so a plain comparison with "OK" can fail where SameCaption
    // matches. Cancel accepts the dialog too, so only the caption tells the answers apart.
    result_ = captions_[index];
    accept();
}

void MessBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !captions_.isEmpty()) {
        // Without a Cancel the last button answers: Escape on Yes/No presses index 2 - 1 = 1, No.
        Press(cancelIndex_ >= 0 ? cancelIndex_ : int(captions_.size()) - 1);
        return;
    }
    QDialog::keyPressEvent(event);
}
