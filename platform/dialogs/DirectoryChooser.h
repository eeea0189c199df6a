#pragma once
// The directory chooser: a user picks a folder to save, move or export into
// from a folder list, or types one (it need not exist), creates a new folder
// on the way, and may answer whether files are moved rather than copied
// and whether the answer holds for every remaining item. The path returned
// always ends in "/". Browsing never changes the process's working folder.
#include "dialogs/Export.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QFileSystemModel;
class QLineEdit;
class QListView;

// Texts of the chooser.
namespace chooser_text {
inline constexpr const char* kApplyToAll = "Apply to &All";
inline constexpr const char* kMoveFiles = "&Move files";
inline constexpr const char* kDirectory = "&Directory:";
inline constexpr const char* kNewFolderTip = "Create new folder";
inline constexpr const char* kLevelUpTip = "One level up";
inline constexpr const char* kLookIn = "Look &in:";
// The export caption, whose OK asks before a folder that holds files.
inline constexpr const char* kExportCaption = "Enter directory name to export to";
inline constexpr const char* kExportIntoFiles =
    "The specified directory already contains some files. Do you wish to export model there anyway?";
inline constexpr const char* kCannotCreate = "Cannot create directory %1";
inline constexpr const char* kEnterName = "Enter directory name:";
inline constexpr const char* kNewFolder = "New Folder";
inline constexpr const char* kTitle = "ZvDialogServ";
}  // namespace chooser_text

// Asks for a folder. `path` (in and out) starts the browsing (the working
// folder when empty or missing) and receives the choice after OK;
// `moveResult` (in and out) is the state of "Move files", shown when
// `showMoveFlag`. False after Cancel, the arguments unchanged.
ZVDIALOGS_API bool ChooseDir(const QString& caption, QString& path, bool showMoveFlag, bool* moveResult = nullptr);
// The same with "Move files" always shown and "Apply to All": `all` receives
// the state of "Apply to All" at the last OK of any chooser (false before
// any), after Cancel too.
ZVDIALOGS_API bool ChooseExportDir(const QString& caption, QString& path, bool& moveResult, bool& all);

// The dialog itself ("frmChooseDir").
class ZVDIALOGS_API DirectoryChooser final : public QDialog {
    Q_OBJECT
public:
    DirectoryChooser(const QString& caption, const QString& path, bool showMove, bool move, bool showAll,
                     QWidget* parent = nullptr);
    // After OK: the chosen path ending in "/", the move and all states.
    QString ChosenPath() const { return chosen_; }
    bool Move() const;
    bool All() const;
    // The folder the list shows.
    QString Folder() const { return folder_; }
    void ShowFolder(const QString& folder);
    void LevelUp();
    // Creates a folder in the one shown; false after the message when it cannot.
    bool CreateFolder(const QString& name);
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString folder_, chosen_;
    QFileSystemModel* model_ = nullptr;
    QListView* list_ = nullptr;
    QLineEdit* pathBox_ = nullptr;
    QCheckBox* move_ = nullptr;
    QCheckBox* all_ = nullptr;
};
