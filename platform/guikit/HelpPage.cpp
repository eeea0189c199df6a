#include "guikit/HelpPage.h"

#include "guikit/DesktopOpener.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

QString HelpPagePath(const QString& dataFolder) { return dataFolder + QStringLiteral("/help/index.html"); }

namespace {

// One help window: a second request brings it forward.
void ShowInWindow(QWidget* owner, const QString& page) {
    if (auto* open = owner ? owner->window()->findChild<QDialog*>(QStringLiteral("HelpWindow")) : nullptr) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* window = new QDialog(owner ? owner->window() : nullptr);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    auto* text = new QTextBrowser(window);
    text->setObjectName(QStringLiteral("HelpText"));
    text->setOpenExternalLinks(false);
    text->setSource(QUrl::fromLocalFile(page));
    window->setWindowTitle(text->documentTitle().isEmpty() ? QStringLiteral("Help") : text->documentTitle());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // A page of text wants room: about 80 characters wide, half the screen high.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int width = text->fontMetrics().horizontalAdvance(QString(80, QLatin1Char('n')));
    const int height = screen ? screen->availableGeometry().height() / 2 : 480;
    window->resize(width, height);
    window->show();
}

}  // namespace

bool ShowHelpPage(QWidget* owner, const QString& dataFolder) {
    const QString page = HelpPagePath(dataFolder);
    switch (OpenOnDesktop(page)) {
    case DesktopOpenResult::Opened: return true;
    case DesktopOpenResult::Missing: return false;
    case DesktopOpenResult::NoProgram: ShowInWindow(owner, page); return true;
    }
    return false;
}
