#pragma once
// The BMS screen canvas (ProgID "ZvBMSEdit.BmsViewControl"): the property
// grid of the current field on the left, the screen of character cells on
// the right (scrolled when it does not fit). It reads a map's field-record
// file itself, moves between fields by mouse, Tab and the arrow keys, and
// exports the screen as RTF. The map view control creates one as its child.
#include "controls/bmsview/Export.h"
#include "controls/bmsview/core/FieldFile.h"
#include "controls/bmsview/core/ScreenOrder.h"

#include <QString>
#include <QVariant>
#include <QWidget>

class QScrollArea;
class QTableWidget;

namespace bmsview {

class ScreenView;

class ZVBMSEDIT_API BmsViewControl : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "ZvBMSEdit.BmsViewControl";

    explicit BmsViewControl(QWidget* parent = nullptr);

    // Empties the canvas for a screen of `width` by `height` cells.
    void Init(int width, int height);
    // Reads and draws a field-record file. A file with faulty fields shows
    // what it could read and reports the faults once per canvas; false (and
    // `error`) when the file gives no screen at all (unreadable, no usable
    // header), nothing reported: the caller says so.
    bool LoadFromFile(const QString& fileName, QString* error = nullptr);
    QString FileName() const { return fileName_; }
    Q_INVOKABLE void SetFileName(const QVariant& newValue) { LoadFromFile(newValue.toString()); }
    // Asks for a file name and writes the screen there as RTF.
    Q_INVOKABLE void SaveAsRTF();
    // Shows the current field's properties.
    Q_INVOKABLE void Activate();

    int MaxField() const { return int(screen_.fields.size()); }
    int CurrField() const { return currField_; }
    // Makes `field` current and shows its properties (a mouse selection).
    void SelectField(int field);

    // What the tests and the driver read.
    const bms::FieldFile& Screen() const { return screen_; }
    const bms::ScreenOrder& Order() const { return order_; }
    int GoalColumn() const { return navigator_.GoalColumn(); }
    QTableWidget& PropertyGrid() const { return *grdProperties_; }
    ScreenView& View() const { return *view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGrid();
    void BuildScreenArea();
    // Handles Tab and the arrows; true when the key was consumed.
    bool HandleKey(int key);
    void ShowFieldProperties();
    void ShowCurrentField();
    void ReportFaults();

    bms::FieldFile screen_;
    bms::ScreenOrder order_;
    bms::FieldNavigator navigator_;
    int currField_ = 0;
    QString fileName_;
    bool failureShown_ = false;
    QTableWidget* grdProperties_ = nullptr;
    QScrollArea* area_ = nullptr;
    ScreenView* view_ = nullptr;
};

}  // namespace bmsview
