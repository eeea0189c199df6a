// The status text of an expansion: "Adding to diagram ..." while roots are
// expanded, taken away when the run ends; nothing in a quiet run or without
// roots.
#include "controls/diagramview/ViewShared.h"
#include "support/ToolHostKit.h"
#include "workspace/FrontEnd.h"

#include <gtest/gtest.h>

namespace {

class StatusHistoryHost : public zv_test::QuietHost {
public:
    QWidget* MainWidget() override { return nullptr; }
    void UpdateStatusBar(const QString& text, int panel) override { said << QString("%1:%2").arg(panel).arg(text); }
    QStringList said;
};

QStringList SaidDuring(bool quiet, int roots) {
    FrontEnd frontEnd(ZIVO_DATA_DIR);
    StatusHistoryHost host;
    {
        diagramview::ExpansionScope running(frontEnd, quiet, false, &host);
        running.Observer().RootsStarted(roots, true);
        running.Observer().RootReached(true);
    }
    return host.said;
}

}  // namespace

TEST(ExpansionStatusTest, RootsBeingExpandedAreSaidInTheStatusUntilTheRunEnds) {
    EXPECT_EQ(SaidDuring(false, 2), (QStringList{"2:Adding to diagram ...", "2:"}));
    EXPECT_TRUE(SaidDuring(true, 2).isEmpty());
    EXPECT_TRUE(SaidDuring(false, 0).isEmpty());
}
