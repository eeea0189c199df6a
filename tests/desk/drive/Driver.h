#pragma once
// Runs a scenario against the real workbench (libZivoDesk) and prints what a
// user would see: the dialogs as they come, and on `dump` the caption, the
// menus with their enabled items, the tree and the list, Object Information,
// the log, the status panes and the workspace's files.
#include "Script.h"

#include <QString>
#include <QTextStream>

#include <memory>

class Desk;
class DialogAnswerer;
class QWidget;

class Driver {
public:
    // The file of the work folder where `kill` leaves the number of its line:
    // a driver started with --resume goes on after it.
    static constexpr const char* kResumeFile = "killed-at";

    Driver(QString work, QString samples, QString screenshot, QTextStream& out);
    ~Driver();
    // False when a line could not be carried out (the reason is printed).
    bool Run(const std::vector<ScriptLine>& lines);

private:
    bool Do(const ScriptLine& line);
    bool Start(const QStringList& arguments);
    void Close();
    bool ExpectDialog(const QStringList& words);
    bool Tree(const QString& verb, const QString& path);
    bool Wait(const QStringList& what);
    // Ends this process at once by SIGKILL, as a crash or the system ends the
    // workbench; the scenario goes on in a new process (DriveMain --resume).
    [[noreturn]] void Kill(int lineNumber);
    bool CheckIntegrity();
    // The rest of the line runs at the first turn the next progress run gives
    // to pending events.
    bool DuringProgress(const ScriptLine& line);
    bool ChooseProject(const QString& entry);
    void Dump(const QStringList& what);
    bool Screenshot(const QString& file);
    bool Query(const QStringList& words);
    // The active tool window's widgets: typing, keys, a row of a view.
    bool ToolInput(const QString& verb, const QStringList& args);
    bool Cat(const QString& relative);
    bool Write(const QStringList& args);
    bool Symlink(const QStringList& args);
    // Menus by caption and the query viewer's grid (ViewerDrive.h).
    bool ViewerInput(const QString& verb, const QStringList& args);
    void Settle();
    void Print(const QString& text);
    QString Clean(QString text) const;

    QString work_, samples_, screenshot_;
    QTextStream& out_;
    std::unique_ptr<DialogAnswerer> answerer_;
    std::unique_ptr<Desk> desk_;
    int screenshots_ = 0;
    int verified_ = 0;  // sources the running verify has reported
    std::vector<ScriptLine> duringProgress_;
};
