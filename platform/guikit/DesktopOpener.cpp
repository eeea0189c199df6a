#include "guikit/DesktopOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

class SystemOpener final : public DesktopOpener {
public:
    bool Open(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

DesktopOpener* g_opener = nullptr;

}  // namespace

DesktopOpener& DesktopOpener::Current() {
    static SystemOpener system;
    return g_opener ? *g_opener : system;
}

void DesktopOpener::SetCurrent(DesktopOpener* opener) { g_opener = opener; }

DesktopOpenResult OpenOnDesktop(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return DesktopOpenResult::Missing;
    return DesktopOpener::Current().Open(path) ? DesktopOpenResult::Opened : DesktopOpenResult::NoProgram;
}
