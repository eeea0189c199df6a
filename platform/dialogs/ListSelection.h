#pragma once
// The list choice: the caller's entries as rows with columns (fields split
// at tab characters), sorted by the first column and sortable by any; the
// answer is the chosen entry's position in the caller's list, from 1, however
// the rows were sorted on the screen.
#include "dialogs/Export.h"

#include <QDialog>
#include <QStringList>

class QTreeWidget;

class ZVDIALOGS_API ListSelectionDialog final : public QDialog {
    Q_OBJECT
public:
    // `headers`: the column titles separated by tabs; empty hides the header.
    ListSelectionDialog(const QStringList& entries, const QString& headers, QWidget* parent = nullptr);
    // The position (from 1) of the selected row's entry; 0 with none.
    int ChosenPosition() const;

private:
    QTreeWidget* list_ = nullptr;
};

// Shows the dialog through the dialog service; the position of the entry
// chosen with OK, 0 when cancelled or the list is empty.
ZVDIALOGS_API int SelectFromList(const QStringList& entries, const QString& headers = {});
