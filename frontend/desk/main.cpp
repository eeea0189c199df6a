// zivodesk: the workbench. Arguments: [WORKSPACE.zvp].
#include "baselib/DataPath.h"
#include "frontend/desk/MainWindow.h"
#include "frontend/desk/startup/Desk.h"
#include "frontend/desk/startup/DeskApplication.h"
#include "frontend/desk/startup/SingleInstance.h"

#include <QDir>

int main(int argc, char** argv) {
    DeskApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelmora");
    QCoreApplication::setApplicationName("Zivolt");
    // A second start hands its command line to the running workbench and ends.
    SingleInstance instance;
    if (!MultiSessionAllowed() && instance.ClaimOrHandOver(app.arguments().mid(1)) == SingleInstance::Claim::HandedOver)
        return 0;
    if (!CheckTemporaryFolder()) return 1;
    Desk desk(QString::fromStdString(DataDirectory()), QCoreApplication::applicationDirPath() + "/zvanalyze");
    QString error;
    if (!desk.Start(error)) {
        Desk::ReportStartFailure(error);
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::Activated, &desk, &Desk::BringForward);
    // Whatever other window is still up (the Repository Browser, a decision
    // editor), the program ends with its main window.
    QObject::connect(&desk.Window(), &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!desk.ChooseWorkspace(app.arguments().mid(1))) return 0;
    return app.exec();
}
