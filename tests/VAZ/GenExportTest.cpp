// The plain generation entries: the node check, the written file with its
// header and component-list line, appending, and the one-shot generation dump.
#include "GenTestSupport.h"
#include "NodeTestSupport.h"

#include "VAZ/Generation/GenExport.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"

namespace {

// Runs the generation entry points and reads back what they leave in the project folder held by
// the fixture. Both entries return the node they were given, so success or refusal has to be
// judged by the files. The dump test also goes through the shared settings objects, which the
// generation call itself changes.
class GenExportTest : public NodeTest {
protected:
    GenProjectFolder folder;
};

TEST_F(GenExportTest, OnlyProgramsAreGenerated) {
    EXPECT_EQ(GenTreeText(nullptr, u"out.pli"), nullptr);
    CpliNode node;
    EXPECT_EQ(GenTreeText(&node, u"out.pli"), &node);
    EXPECT_EQ(GenTreeTextAppend(&node, u"out.pli"), &node);
    EXPECT_FALSE(folder.Exists("out.pli"));
    EXPECT_FALSE(folder.Exists("bre.cmp"));
}

TEST_F(GenExportTest, AProgramIsWrittenWithItsHeaderAndComponentLine) {
    CpliProgram program;
    program.AddComment(new CComment(u"from the rules", {}, {}, true));
    EXPECT_EQ(GenTreeText(&program, u"sub/out.pli"), &program);  // the missing folder made
    EXPECT_EQ(folder.Read("sub/out.pli"),
              " /* out.pli */\n /*Regenerated from the program model.*/\n /*from the rules*/\n ");
    EXPECT_EQ(folder.Read("sub/bre.cmp"), "//SOURCE:VAZ,out.pli\n");

    // Appending writes the comment alone: no file name header, and no second line in the component
    // list.
    GenTreeTextAppend(&program, u"sub/more.pli");  // appending creates the file
    EXPECT_EQ(folder.Read("sub/more.pli"), " /*from the rules*/\n ");
    EXPECT_EQ(folder.Read("sub/bre.cmp"), "//SOURCE:VAZ,out.pli\n");

    // The same pointer comes back as for a good write, so the refusal shows only in the missing
    // file one level above the folder.
    EXPECT_EQ(GenTreeText(&program, u"../out.pli"), &program);  // refused (1002)
    EXPECT_FALSE(std::filesystem::exists(folder.dir.parent_path() / "out.pli"));
}

TEST_F(GenExportTest, TheGenerationDumpIsMadeOnceAfterTheSettingIsSet) {
    CpliProgram program;
    auto* layout = new TextLayout();
    layout->SetPool(new SourcePool());
    program.SourceLayout = layout;
    PLICfg->SetDumpGenerationInfo(true);
    cfg->SetDump(false);
    // The first call uses the setting up, so b.pli is written without a dump of its own.
    GenTreeText(&program, u"a.pli");
    GenTreeText(&program, u"b.pli");
    EXPECT_FALSE(PLICfg->GetDumpGenerationInfo());
    EXPECT_FALSE(cfg->GetDump());  // put back
    EXPECT_TRUE(folder.Exists("GenTreeText1.dmp"));
    EXPECT_FALSE(folder.Exists("GenTreeText2.dmp"));
    EXPECT_TRUE(folder.Exists("SourcePool.dmp"));
    EXPECT_FALSE(folder.Read("GenTreeText1.dmp").empty());

    // A program without a source pool is reported; the tree is still dumped.
    ReportRecorder reports;
    // Detached before the second run, so the layout made above is deleted by hand at the end.
    program.SourceLayout = nullptr;
    PLICfg->SetDumpGenerationInfo(true);
    GenTreeTextAppend(&program, u"a.pli");
    // The number counts on over both entries: 1 for the first dump, 2 here.
    EXPECT_TRUE(folder.Exists("GenTreeTextAppend2.dmp"));
    EXPECT_EQ(reports.Take(), (std::vector<Report>{{"VAZ\\Generation\\GenExport", 1}}));
    delete layout;
}

}  // namespace
