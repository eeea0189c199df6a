// The query report: escaping, the page and the files it writes.
#include "controls/queryviewer/QueryReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace queryviewer;

// The ampersand has to be dealt with first or in a single pass: replaced after "<", it would turn
// "&lt;" into "&amp;lt;".
TEST(QueryViewerReport, EscapeXmlEscapesEveryMarkupCharacterOnce) {
    EXPECT_EQ(EscapeXML("&<>\"'"), "&amp;&lt;&gt;&quot;&apos;");
    EXPECT_EQ(EscapeXML("a &amp; b"), "a &amp;amp; b");  // an entity is escaped again
    EXPECT_EQ(EscapeXML("plain"), "plain");
}

// Separators and the other characters that file systems reserve become "_", while "&" and blanks
// stay. Leading dots are replaced too: "../../etc" gives "__" + "_" + ".." + "_etc", and the inner
// dots do no harm without a separator. A blank title falls back to a fixed name.
TEST(QueryViewerReport, FileNamesStayInTheirFolder) {
    struct Case {
        const char* title;
        const char* file;
    } cases[] = {
        {"Called programs Query Report", "Called programs Query Report"},
        {"../../etc/passwd Query Report", "___.._etc_passwd Query Report"},
        {"a<b & c>d:e*f?g|h\"i\\j Query Report", "a_b & c_d_e_f_g_h_i_j Query Report"},
        {"  ", "Query Report"},
        {"..", "__"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportFileName(c.title), c.file) << c.title;
}

// The second column is a key column, marked by the tildes in its name. It must be missing from the
// heading and from the rows alike, or the cells would shift: "VAZ" is skipped between the name and
// 12.
TEST(QueryViewerReport, TheReportHoldsEveryRowEscapedAndLeavesKeyColumnsOut) {
    ResultList result;
    result.SetColumns({{"Name", "Name", Alignment::Left},
                       {"[~type~1~]", "~type~1~", Alignment::Left},
                       {"Lines", "Lines", Alignment::Right},
                       {"Say \"hi\" & <b>", "Say \"hi\" & <b>", Alignment::Centre}});
    result.Add({"<script>alert(1)</script>", "VAZ", "12", "yes"});
    result.Add({"PAYROLL", "VAZ", "7", "a&b"});
    const QString html = ReportHtml(result, ReportTitle("Programs <A> & B"));
    EXPECT_TRUE(html.contains("<h1>Programs &lt;A&gt; &amp; B Query Report</h1>"));
    EXPECT_TRUE(html.contains("<th>Name</th><th>Lines</th><th>Say &quot;hi&quot; &amp; &lt;b&gt;</th>"));
    EXPECT_FALSE(html.contains("~type~1~"));
    EXPECT_TRUE(html.contains("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td><td align=\"right\">12</td>"
                              "<td align=\"center\">yes</td>"));
    EXPECT_TRUE(html.contains("<td align=\"center\">a&amp;b</td>"));
    EXPECT_FALSE(html.contains("<script>"));

    QTemporaryDir workspace;
    ReportFiles files;
    QString error;
    // The Output folder does not exist yet, so writing the report has to create it.
    const QString output = QDir(workspace.path()).filePath("Output");
    ASSERT_TRUE(WriteReport(result, ReportTitle("Programs <A> & B"), output, files, error)) << error.toStdString();
    EXPECT_EQ(files.html, output + "/Programs _A_ & B Query Report.html");
    QFile written(files.html);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file must hold the same page as ReportHtml returns, encoded as UTF-8.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), html);
    QFile pdf(files.pdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes, so this tells a real document from an empty file.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}
