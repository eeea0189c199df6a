// The recent sources' table in the workspace's "PrjData.mdb": one row per
// id, the ten newest listed rows kept with the unlisted ones between them,
// the table made when missing, and a file that is no database refused.
#include "frontend/desk/RecentSources.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

bool Everything(const QString&) { return true; }

class RecentSourcesTest : public ::testing::Test {
protected:
    // Every row's id, newest first.
    QStringList Rows() {
        QStringList rows;
        RecentSources::Record(path, {}, [&rows](const QString& id) {
            rows << id;
            return false;
        });
        return rows;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(RecentSources::kFileName);
};

TEST_F(RecentSourcesTest, OneRowPerIdNewestFirst) {
    // An empty file is a database without the table.
    QFile empty(path);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(RecentSources::Record(path, " VAZ#1 ", Everything), QStringList{"VAZ#1"});
    RecentSources::Record(path, "VAZ#2", Everything);
    EXPECT_EQ(RecentSources::Record(path, "VAZ#1", Everything), (QStringList{"VAZ#1", "VAZ#2"}));
    // A blank id records nothing; an id with a quote is a value like any other.
    EXPECT_EQ(RecentSources::Record(path, "   ", Everything), (QStringList{"VAZ#1", "VAZ#2"}));
    EXPECT_EQ(RecentSources::Record(path, "VAZ#3' or '1'='1", Everything).value(0), "VAZ#3' or '1'='1");
    EXPECT_EQ(Rows(), (QStringList{"VAZ#3' or '1'='1", "VAZ#1", "VAZ#2"}));
}

TEST_F(RecentSourcesTest, KeepsTheTenNewestListedRows) {
    // VAZ#13 is not listed (its source went): once VAZ#14 is recorded, the
    // eleventh listed row is VAZ#3, which goes with every older row.
    const auto listed = [](const QString& id) { return id != "VAZ#13"; };
    QStringList shown;
    for (int n = 1; n <= 14; ++n) shown = RecentSources::Record(path, QString("VAZ#%1").arg(n), listed);
    EXPECT_EQ(shown, (QStringList{"VAZ#14", "VAZ#12", "VAZ#11", "VAZ#10", "VAZ#9", "VAZ#8", "VAZ#7", "VAZ#6",
                                  "VAZ#5", "VAZ#4"}));
    QStringList kept;
    for (int n = 14; n >= 4; --n) kept << QString("VAZ#%1").arg(n);
    EXPECT_EQ(Rows(), kept);
}

TEST_F(RecentSourcesTest, AFileThatIsNoDatabaseIsRefused) {
    QFile text(path);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a database, but a text long enough to hold a header of one\n");
    text.close();
    EXPECT_THROW(RecentSources::Record(path, "VAZ#1", Everything), std::runtime_error);
}

}  // namespace
