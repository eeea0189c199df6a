#include "guikit/HelpPage.h"

#include "guikit/DesktopOpener.h"
#include "guikit/TakeKeyboard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>
#include <QVBoxLayout>

QString HelpPagePath(const QString& dataFolder) { return dataFolder + QStringLiteral("/help/index.html"); }

namespace {
constexpr char kHelpTopic[] = "zvHelpTopic";
}  // namespace

void SetHelpTopic(QWidget& widget, const char* topic) { widget.setProperty(kHelpTopic, QString::fromLatin1(topic)); }

QString HelpTopicAt(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (const QVariant topic = widget->property(kHelpTopic); topic.isValid()) return topic.toString();
    return {};
}

namespace {

QUrl PageAt(const QString& page, const QString& topic) {
    QUrl url = QUrl::fromLocalFile(page);
    if (!topic.isEmpty()) url.setFragment(topic);
    return url;
}

// One help window: a second request brings it forward, at its topic.
void ShowInWindow(QWidget* owner, const QString& page, const QString& topic) {
    if (auto* open = owner ? owner->window()->findChild<QDialog*>(QStringLiteral("HelpWindow")) : nullptr) {
        if (!topic.isEmpty())
            if (auto* text = open->findChild<QTextBrowser*>(QStringLiteral("HelpText"))) text->setSource(PageAt(page, topic));
        TakeKeyboard(*open);
        return;
    }
    auto* window = new QDialog(owner ? owner->window() : nullptr);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    auto* text = new QTextBrowser(window);
    text->setObjectName(QStringLiteral("HelpText"));
    text->setOpenExternalLinks(false);
    text->setSource(PageAt(page, topic));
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
    TakeKeyboard(*window, text);
}

}  // namespace

bool ShowHelpPage(QWidget* owner, const QString& dataFolder, const QString& topic) {
    const QString page = HelpPagePath(dataFolder);
    // A launcher that fails after it started leaves the page to the
    // program's own window, while the window that asked is still there.
    const auto showHere = [owner = QPointer<QWidget>(owner), hadOwner = owner != nullptr, page, topic] {
        if (owner || !hadOwner) ShowInWindow(owner, page, topic);
    };
    switch (OpenOnDesktop(page, topic, showHere)) {
    case DesktopOpenResult::Opened: return true;
    case DesktopOpenResult::Missing: return false;
    case DesktopOpenResult::NoProgram: showHere(); return true;
    }
    return false;
}
