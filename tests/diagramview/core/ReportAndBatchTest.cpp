// The diagram report (rows in edge order, types as the model's captions,
// every text escaped for its format) and diagrams drawn into files by the
// batch run: its refusals, its file names and what it reports.
#include "tests/diagramview/core/Fixture.h"

#include "controls/diagramview/core/Batch.h"
#include "controls/diagramview/core/DiagramDocument.h"
#include "controls/diagramview/core/DiagramReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace diagram::testing {
namespace {

using DiagramReportTest = RepositoryFixture;

// Follows diagrams out of the program into reports and files. The report test builds a small
// repository through the fixture, expands it into a Diagram, turns that into rows and checks them
// as records, HTML and a written file. The batch tests go through BatchTest::Run, which hands the
// fixture's objects and scopes to RunBatchDiagrams with a FakeWriter, and compare the outcome's
// code, message and files. The last test checks the naming rule of BatchFileName alone.
TEST_F(DiagramReportTest, RowsFollowTheEdgesAndEveryTextIsEscaped) {
    Program("A<b>");
    Program("O'Neil & Co");
    Calls("A<b>", "O'Neil & Co");
    // Closes a cycle, so one start key must still give exactly two rows, one for each direction.
    Calls("O'Neil & Co", "A<b>");
    Diagram diagram;
    Build(diagram, {"PROGRAM|A<b>"}, "Calls");
    const DiagramReport report = MakeDiagramReport(diagram, model_, "Bob's \"scope\"");
    EXPECT_EQ(report.title, "Bob's \"scope\" report");
    ASSERT_EQ(report.rows.size(), 2u);
    // Taken from the model, so the expected rows follow a changed caption.
    const QString programCaption = QString::fromStdString(model_.Entity("PROGRAM")->caption);
    EXPECT_EQ(report.rows[0].leftType, programCaption);
    EXPECT_EQ(report.rows[0].leftName, "A<b>");
    EXPECT_EQ(report.rows[0].relationship, "calls");
    EXPECT_EQ(report.rows[0].rightName, "O'Neil & Co");
    EXPECT_EQ(report.rows[1].leftName, "O'Neil & Co");

    // The record format encloses its attributes in apostrophes, so a raw one in Left 'Type' would
    // end the value early.
    const struct {
        QString text, escaped;
    } cases[] = {
        {ReportRecordFormat({"Left 'Type'", "<Name>", "R&D", "\"T\"", "N"}),
         "<LumivexRecordFormat><Col1 CAPTION='Left &apos;Type&apos;'/><Col2 CAPTION='&lt;Name&gt;'/>"
         "<Col3 CAPTION='R&amp;D'/><Col4 CAPTION='&quot;T&quot;'/><Col5 CAPTION='N'/></LumivexRecordFormat>"},
        {ReportRecord(report.rows[0]),
         "<Row><Col1>" + programCaption + "</Col1><Col2>A&lt;b&gt;</Col2><Col3>calls</Col3><Col4>" + programCaption +
             "</Col4><Col5>O&apos;Neil &amp; Co</Col5></Row>"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.escaped);
    const QString html = ReportHtml(report);
    EXPECT_TRUE(html.contains("<td>A&lt;b&gt;</td>"));
    EXPECT_TRUE(html.contains("<h1>Bob&apos;s &quot;scope&quot; report</h1>"));
    // Searches the whole page, so an unescaped program name is caught wherever it appears, not
    // just in its cell.
    EXPECT_FALSE(html.contains("<b>"));

    QTemporaryDir output;
    QString path, error;
    // The Output folder has not been created here, so the writer must cope with its absence.
    ASSERT_TRUE(WriteDiagramReport(report, output.filePath("Output"), path, error)) << error.toStdString();
    // The closing slash matters: a sibling folder such as Output2 would pass a bare prefix check.
    EXPECT_TRUE(path.startsWith(output.filePath("Output") + "/"));
    EXPECT_TRUE(QFile::exists(path));
}

// Writes diagram documents and, for the other types it lists, an empty file.
struct FakeWriter : DiagramFileWriter {
    // Lists no gif, which the refusal test relies on for x.gif.
    QString FileFilter() const override { return "Diagrams (*.dgm.xml)|*.dgm.xml|Pictures (*.svg)|*.svg"; }
    bool Write(const Diagram& diagram, const QString& path, QString& error) override {
        // Documents are really saved because a test loads one back; for pictures the existence of
        // the file is enough.
        if (IsDiagramDocumentName(path)) return SaveDiagramDocument(diagram, path, error);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) return true;
        error = file.errorString();
        return false;
    }
};

class BatchTest : public RepositoryFixture {
protected:
    // Leaves the last member of the request empty and gives each run a writer of its own.
    BatchOutcome Run(const QString& entity, const QString& scope, const QString& destination) {
        FakeWriter writer;
        return RunBatchDiagrams(*objects_, *scopes_, {entity, scope, destination, {}}, writer, observer_);
    }
    QTemporaryDir output_;
};

TEST_F(BatchTest, RefusalsReportTheirCodeAndMessage) {
    Program("A");
    const QString folder = output_.path();
    // A bad scope or destination is expected as kBatchRefused, an unknown entity or an empty
    // result as kBatchNothing. The scope name with quotes and brackets must come back whole in the
    // message, as one name.
    const struct {
        QString entity, scope, destination;
        int code;
        QString message;
    } cases[] = {
        {"PROGRAM", "Nope", folder + "/x.svg", kBatchRefused, "Failure [incorrect scope name Nope]"},
        {"PROGRAM", "x') or ('1'='1", folder + "/x.svg", kBatchRefused, "Failure [incorrect scope name x') or ('1'='1]"},
        {"PROGRAM", "Calls", folder + "/x", kBatchRefused, "Failure [no destination file extension found]"},
        {"PROGRAM", "Calls", folder + "/x.", kBatchRefused, "Failure [no destination file extension found]"},
        {"PROGRAM", "Calls", folder + "/x.gif", kBatchRefused, "Failure [unknown file extension gif]"},
        {"PROGRAM", "Calls", folder + "/file/x.svg", kBatchRefused, "Failure [unable to create directory " + folder + "/file]"},
        {"NOSUCH", "Calls", folder + "/x.svg", kBatchNothing, "Failure [unknown entity NOSUCH]"},
        {"COPYBOOK", "Calls", folder + "/x.svg", kBatchNothing, "Warning: Nothing is generated"},
    };
    // A plain file takes the name the destination needs for its folder, so creating that directory
    // fails whatever rights the test runs with.
    QFile blocker(folder + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    for (const auto& c : cases) {
        const BatchOutcome outcome = Run(c.entity, c.scope, c.destination);
        EXPECT_EQ(outcome.code, c.code) << c.message.toStdString();
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_TRUE(outcome.files.isEmpty()) << c.message.toStdString();
    }
}

// Every program gets its file, named from the pattern with its key; the
// copybook's entity leads no relation of the scope and gets none.
TEST_F(BatchTest, DrawsOneFilePerObjectWhoseEntityLeadsTheScope) {
    Program("A");
    // The slashes in this name would lead out of the folder if they reached the path unchanged.
    Program("B/../../evil");
    Calls("A", "B/../../evil");
    Copybook("CB");
    const QString folder = output_.filePath("out");
    // The star in the pattern becomes the key without its bar and with slashes as underscores:
    // B/../../evil gives PROGRAMB_.._.._evil.
    const BatchOutcome outcome = Run("*", "Calls", folder + "/Calls of *.dgm.xml");
    EXPECT_EQ(outcome.code, kBatchGenerated);
    EXPECT_EQ(outcome.message, "Success");
    EXPECT_EQ(outcome.files, (QStringList{folder + "/Calls of PROGRAMA.dgm.xml", folder + "/Calls of PROGRAMB_.._.._evil.dgm.xml"}));
    EXPECT_EQ(outcome.trace.first(), "Diagram generated PROGRAM A");
    // Counts the files on disk, so one written for the copybook but not reported would show.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    Diagram drawn;
    QString error;
    ASSERT_TRUE(LoadDiagramDocument(outcome.files.first(), drawn, error)) << error.toStdString();
    EXPECT_EQ(BoxKeys(drawn), (QStringList{"PROGRAM|A", "PROGRAM|B/../../evil"}));
    // The entity is found in lower case too. Without a star the pattern's name gives way to the
    // key, or both programs would claim plain.svg.
    const BatchOutcome plain = Run("program", "Calls", folder + "/plain.svg");
    EXPECT_EQ(plain.files, (QStringList{folder + "/PROGRAMA.svg", folder + "/PROGRAMB_.._.._evil.svg"}));
}

TEST(FileNameTest, NamesStayInTheirFolder) {
    // Every star is replaced and the bar dropped. Dots may stay inside a longer name, but a name
    // of just two dots would mean the parent folder and becomes an underscore. In the last row
    // seven characters, the tab among them, each turn into one underscore.
    const struct {
        QString pattern, key, name;
    } cases[] = {
        {"*", "PROGRAM|A", "PROGRAMA"},
        {"x*y*", "PROGRAM|A", "xPROGRAMAyPROGRAMA"},
        {"nostar", "PROGRAM|A", "PROGRAMA"},
        {"*", "PROGRAM|../..", "PROGRAM.._.."},
        {"*", "|..", "_"},
        {"*", "P|a:b\\c?d\"e<f>g\th", "Pa_b_c_d_e_f_g_h"},
    };
    for (const auto& c : cases) EXPECT_EQ(BatchFileName(c.pattern, c.key), c.name) << c.key.toStdString();
}

}  // namespace
}  // namespace diagram::testing
