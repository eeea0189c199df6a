#pragma once
// The query viewer control (ProgID "zvQueryRep.ObjectList"): runs a query of
// the repository query language over objects into a paged, sortable grid.
// The whole result stays in a ResultList; the grid shows one page of it.
// Its buttons go into the main window's Tool band while its window is active,
// its Edit menu takes the place of the main window's; the grid's pop-up menus
// carry the object commands and the queries that apply to the selected rows,
// which open in a further viewer. Rows of objects deleted from the
// repository leave the result.
#include "components/Protocols.h"
#include "components/ToolWindow.h"
#include "controls/queryviewer/Export.h"
#include "controls/queryviewer/QueryReport.h"
#include "controls/queryviewer/ResultList.h"
#include "repository/Query.h"
#include "repository/QuerySet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <pugixml.hpp>

class FrontEnd;
class ObjectModel;
class QAction;
class QKeyEvent;
class QMenu;
class QTableView;
class QToolBar;

namespace queryviewer {
class PageModel;
enum class SortMark { None, Down, Up };
}  // namespace queryviewer

class ZVQUERYREP_API ObjectList : public QWidget, public ToolControl {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "zvQueryRep.ObjectList";

    explicit ObjectList(QWidget* parent = nullptr);
    ~ObjectList() override;

    // The tool-control protocol; every command answers -1 while the report
    // is on show.
    int InitControl(ToolWindow& process) override;
    int ExternalCommand(int envId, int param1, int param2, const QVariant& param3) override;
    QMenu* MergedMenu() override;

    // The query to run: a `query` element's text. The viewer keeps its own
    // copy and is titled with the query's name. False (nothing changed) when
    // the text is not a query element.
    Q_INVOKABLE bool SetRXP(const QString& queryXml);
    // The query's text; empty until one is set.
    QString RXP() const;
    // Callers escape texts for their own reports as the viewer does.
    Q_INVOKABLE QString EscapeXML(const QString& text) const { return queryviewer::EscapeXML(text); }
    // Runs the query over `objectIds`; without them, over the main window's
    // selection. The first page is shown with all its rows selected.
    Q_INVOKABLE void RefreshQuery(const QStringList& objectIds);
    Q_INVOKABLE void RefreshQuery();

    // Commands of the menus, pop-ups and buttons.
    void NextPage();
    void PreviousPage();
    // 1 ascending, 2 descending, by the grid's current column.
    void Sort(int index);
    void ShowReport();
    void SelectAll();
    void UnselectAll();
    void CopyObjects();
    void DeleteObjects();
    void IncludeIntoProject();
    void ExcludeFromProject();
    void ShowProperties();
    // Runs query `number` of the query set in a new viewer over the rows selected here.
    void RunQuery(int number);

    // The objects ("TYPE#n") and entity types of the selected cells, each
    // once, column by column.
    QStringList SelectedObjects() const;
    QStringList SelectedEntityNames() const;

    // What the tests and the driver read.
    const queryviewer::ResultList& Result() const { return result_; }
    std::size_t PageSize() const { return pageSize_; }
    std::size_t FirstRecord() const { return firstRecord_; }
    std::size_t LastRecord() const { return lastRecord_; }
    QTableView& Grid() { return *grRes_; }
    QMenu* EditMenu() const { return mnuEdit_; }
    QMenu* ListMenu() const { return mnuList_; }
    QMenu* EditPopup() const { return mnuPopUpEdit_; }
    bool ReportShowing() const { return reportShowing_; }
    // The files of the last report written.
    const QString& LastReportFile() const { return lastReport_; }

    // The viewer's numbered texts.
    static QString Text(int id);
    QString WhyNotOpened(const QString& objectId) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The viewer's visible, enabled menu item whose shortcut the key is.
    QAction* OwnShortcut(const QKeyEvent& key) const;
    void BuildMenus();
    QAction* AddItem(QMenu* menu, int caption, const char* name, std::function<void()> command,
                     const QString& shortcut = {});
    void ApplyCaptions();
    void OnToolButton(const QString& key);
    QToolBar* ToolBand() const;
    bool OwnsToolBand() const;
    void MergeToolButtons(bool merge);
    void ShowListMenu(bool show);
    void ShowRecordStatus();
    void FillResultList(const repository_query::RecordSet& records);
    void FillPage(std::size_t first, std::size_t last, bool setWidths);
    void OnSelectionChanged();
    void RebuildQueryMenus();
    void OnObjectDeleted(const QString& objectId);
    void OnHeaderDoubleClick(int column);
    void OnHeaderContextMenu(const QPoint& position);
    void OnCellContextMenu(const QPoint& position);
    void OnCellDoubleClick();
    void RunObjectAction(const QString& actionId);
    // The grid's selected rectangle (page rows and columns); false when none.
    bool SelectedRange(int& top, int& bottom, int& left, int& right) const;
    template <class Visit>
    void ForEachSelectedKey(Visit visit) const;
    QString QueryName() const;
    ToolWindowHost* Host() const;
    QString OutputFolder() const;

    FrontEnd* frontEnd_ = nullptr;
    ToolWindow* process_ = nullptr;
    ObjectModel* repository_ = nullptr;
    int subscription_ = 0;

    pugi::xml_document rxp_;
    bool hasRxp_ = false;
    std::string queryXml_;       // the query text whose result is shown
    std::unique_ptr<repository_query::QuerySet> querySet_;

    queryviewer::ResultList result_;
    std::vector<int> levels_;     // per column: its object's level, 0 for none
    std::unique_ptr<queryviewer::PageModel> model_;
    QTableView* grRes_ = nullptr;
    std::size_t pageSize_ = 0, firstRecord_ = 0, lastRecord_ = 0;
    bool filling_ = false;
    bool reportShowing_ = false;
    QString lastReport_;

    QMenu *mnuEdit_ = nullptr, *mnuList_ = nullptr, *mnuPopUpEdit_ = nullptr, *mnuPopUpList_ = nullptr;
    QMenu *mnuEditQueryRep_ = nullptr, *mnuPopUpQueryRep_ = nullptr;
    QAction *mnuPopUpViewObj_ = nullptr, *mnuPopUpEditObj_ = nullptr, *mnuPopUpSep0_ = nullptr;
};
