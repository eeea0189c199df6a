#pragma once
// The desktop test kit: a QApplication on the offscreen platform with a
// temporary home and configuration folder (so no test reads or writes a
// person's settings), and components that record their calls under test
// ProgIDs.
#include "components/Protocols.h"
#include "components/Registry.h"
#include "components/ToolWindow.h"

#include <QApplication>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class DeskTestApplication {
public:
    // Points HOME and XDG_CONFIG_HOME at `home` (made when missing) before
    // the application exists; QT_QPA_PLATFORM is offscreen.
    // `make` builds the application (the workbench's own, for the driver);
    // a plain QApplication without it.
    using Maker = std::function<std::unique_ptr<QApplication>(int& argc, char** argv)>;
    explicit DeskTestApplication(const QString& home, const Maker& make = {});
    ~DeskTestApplication();
    QApplication& App() { return *app_; }
    const QString& Home() const { return home_; }
    // A fresh temporary folder (removed by the caller).
    static QString MakeTempFolder(const char* prefix);

private:
    QString home_;
    std::unique_ptr<QApplication> app_;
};

// A component that records every protocol call as one line in a journal
// shared by all instances ("ProgID Member arguments").
class RecordingComponent : public QObject, public ToolControl, public Action, public LanguageComponent {
    Q_OBJECT
public:
    explicit RecordingComponent(QString progId) : progId_(std::move(progId)) {}
    static QStringList& Journal();

    // Answers 0 unless AnswerInit/AnswerCommand set another answer.
    int InitControl(ToolWindow& window) override;
    void PrepareControl() override { Note("PrepareControl", {}); }
    int ExternalCommand(int envId, int p1, int p2, const QVariant& p3) override;
    bool Modified() const override { return modified_; }
    void HideEditorDialogs() override { Note("HideEditorDialogs", {}); }
    void SetModStatusOnCloseCheck(bool check) override { Note("ModStatusOnCloseCheck", check ? "true" : "false"); }
    // A menu titled by the ProgID, for the host to merge.
    QMenu* MergedMenu() override {
        if (!menu_) menu_ = std::make_unique<QMenu>(progId_);
        return menu_.get();
    }
    bool Run(FrontEnd&, const QStringList& objectIds) override { return Note("Run", objectIds.join(u',')), true; }
    bool OnObjectRegister(FrontEnd&, QString& objectId) override {
        return Note("OnObjectRegister", objectId), true;
    }

    // Answers of the next instances made (reset by ClearAnswers).
    static int& InitAnswer();
    static std::map<int, int>& CommandAnswers();  // envId -> answer
    static void ClearAnswers();
    void SetModified(bool modified) { modified_ = modified; }
    ToolWindow* Window() const { return window_; }

private:
    void Note(const char* member, const QString& arguments) const;
    QString progId_;
    ToolWindow* window_ = nullptr;
    bool modified_ = false;
    std::unique_ptr<QMenu> menu_;
};

// Registers a recording component under `progId` while it lives.
class ScopedRecordingComponent {
public:
    explicit ScopedRecordingComponent(const QString& progId);
    ~ScopedRecordingComponent();

private:
    QString progId_;
};
