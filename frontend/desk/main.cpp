// Placeholder until the start-up lands: shows the main window without a workspace.
#include "frontend/desk/MainWindow.h"
#include "methods/Executor.h"
#include "methods/Methods.h"
#include "workspace/FrontEnd.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FrontEnd frontEnd(QCoreApplication::applicationDirPath().toStdString() + "/../data");
    MethodsRegistry methods;
    MethodExecutor executor(QCoreApplication::applicationDirPath() + "/zvanalyze");
    MainWindow window(frontEnd, methods, executor);
    window.show();
    return app.exec();
}
