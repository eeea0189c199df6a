#include "guikit/HelpPage.h"

#include "baselib/DataPath.h"
#include "guikit/DesktopOpener.h"
#include "guikit/TakeKeyboard.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVBoxLayout>

#include <functional>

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

QString HelpTopicOfKeyboard() {
    const QWidget* focus = QApplication::focusWidget();
    if (const QWidget* modal = QApplication::activeModalWidget())
        return HelpTopicAt(focus && focus->window() == modal ? focus : modal);
    return HelpTopicAt(focus ? focus : QApplication::activeWindow());
}

namespace {

QUrl PageAt(const QString& page, const QString& topic) {
    QUrl url = QUrl::fromLocalFile(page);
    if (!topic.isEmpty()) url.setFragment(topic);
    return url;
}

// Where the keyboard goes back to when the help window closes: the widget
// that had it when help was asked for. Left alone, the window system hands
// it to the help window's owner's main window, and what the user typed next
// for the open Find and Replace dialog went into the source behind it.
class KeyboardReturn : public QObject {
public:
    explicit KeyboardReturn(QObject* helpWindow) : QObject(helpWindow) { setObjectName(QStringLiteral("HelpReturn")); }
    ~KeyboardReturn() override {
        if (QWidget* back = to.data())
            QTimer::singleShot(0, back, [back] {
                if (back->window()->isVisible()) TakeKeyboard(*back->window(), back);
            });
    }
    QPointer<QWidget> to;
};

void RememberKeyboard(QDialog& helpWindow) {
    auto* back = helpWindow.findChild<QObject*>(QStringLiteral("HelpReturn"), Qt::FindDirectChildrenOnly);
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != &helpWindow) static_cast<KeyboardReturn*>(back)->to = focus;
}

// One help window: a second request brings it forward, at its topic.
void ShowInWindow(QWidget* owner, const QString& page, const QString& topic) {
    if (auto* open = owner ? owner->window()->findChild<QDialog*>(QStringLiteral("HelpWindow")) : nullptr) {
        if (!topic.isEmpty())
            if (auto* text = open->findChild<QTextBrowser*>(QStringLiteral("HelpText"))) text->setSource(PageAt(page, topic));
        RememberKeyboard(*open);
        TakeKeyboard(*open);
        return;
    }
    auto* window = new QDialog(owner ? owner->window() : nullptr);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    new KeyboardReturn(window);
    RememberKeyboard(*window);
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

namespace {

// F1 that no field of the dialog took: the dialog's help. Modal, the dialog
// keeps the main window's F1 (an application shortcut) from running.
class HelpKey : public QObject {
public:
    HelpKey(QDialog& dialog, std::function<void()> help) : QObject(&dialog), help_(std::move(help)) {
        dialog.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            help_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> help_;
};

}  // namespace

void AddDialogHelp(QDialog& dialog, QDialogButtonBox& buttons) {
    const auto help = [dialog = &dialog] {
        const QWidget* focus = QApplication::focusWidget();
        ShowHelpPage(dialog, QString::fromStdString(DataDirectory()),
                     HelpTopicAt(focus && focus->window() == dialog ? focus : dialog));
    };
    QPushButton* button = buttons.addButton(QDialogButtonBox::Help);
    button->setText(QObject::tr("&Help"));
    button->setAutoDefault(false);
    QObject::connect(&buttons, &QDialogButtonBox::helpRequested, &dialog, help);
    new HelpKey(dialog, help);
}
