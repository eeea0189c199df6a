#pragma once
// The BMS map view control (ProgID "ZvBMSEdit.BMSEditControl"): the tool
// control a tool window hosts for a BMS screen map object. It finds the
// object's field-record file through the repository, creates the screen
// canvas (ProgID "ZvBMSEdit.BmsViewControl") as its child "BMS", loads the
// file into it and offers the menu "Screen View" with the RTF export. The
// window closes when the repository reports its object deleted or modified.
#include "components/Protocols.h"
#include "controls/bmsview/Export.h"

#include <QPointer>
#include <QWidget>

class FrontEnd;
class ObjectModel;
class QMenu;

namespace bmsview {

class BmsViewControl;

class ZVBMSEDIT_API BMSEditControl : public QWidget, public ToolControl {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "ZvBMSEdit.BMSEditControl";

    explicit BMSEditControl(QWidget* parent = nullptr);
    ~BMSEditControl() override;

    int InitControl(ToolWindow& process) override;
    int ExternalCommand(int envId, int p1, int p2, const QVariant& p3) override;
    QMenu* MergedMenu() override { return mnuBMSView_; }

    // The canvas; null before InitControl made it and after the close question.
    BmsViewControl* InnerView() const { return inner_; }

private:
    int Fail(const QString& text);
    void WatchObject();
    void Unwatch();

    FrontEnd* frontEnd_ = nullptr;
    ToolWindow* process_ = nullptr;
    QPointer<BmsViewControl> inner_;
    QMenu* mnuBMSView_ = nullptr;
    ObjectModel* watched_ = nullptr;
    int subscription_ = 0;
};

}  // namespace bmsview
