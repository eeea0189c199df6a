#pragma once
// The main window's Query Repository menus (in the Edit menu, the browser
// pop-up and the Tools menu): the queries of the shipped query set that can
// start from the selected objects' entity types. Choosing one opens a query
// viewer and runs the query there over the browser's selection.
#include "frontend/desk/Export.h"

#include <QObject>

#include <memory>

class MainWindow;
class QMenu;

class ZIVODESK_API QueryMenus : public QObject {
    Q_OBJECT
public:
    // Adds the three submenus to the window's menus; owned by the window.
    static QueryMenus* Install(MainWindow& window);
    ~QueryMenus() override;

    // Fills `menu` with the queries that apply to the selection: "(none)"
    // alone, disabled, when none does.
    void Fill(QMenu& menu);
    // Runs query `position` (from 0 among the query set's queries) in a new
    // query viewer; nothing for a position the set does not have.
    void RunRepositoryQuery(int position);

private:
    explicit QueryMenus(MainWindow& window);
    struct State;
    std::unique_ptr<State> state_;
    MainWindow& window_;
};
