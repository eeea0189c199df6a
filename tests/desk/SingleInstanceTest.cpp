// The real program started twice for one user: the second start hands over
// its command line and ends with 0, and the first comes forward; with
// "MultiSession" = "Yes" both run.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Both processes run in a private home with their own configuration, cache and runtime folders, so
// neither the settings nor a running program of the real user can influence the result. The home
// is declared first and is thus removed after the process objects.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(home.path()).mkpath("run"));
        // The XDG rules require the runtime folder to be accessible to its owner alone.
        QFile::setPermissions(Run(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", Run());
        environment.remove("TMPDIR");
    }
    void TearDown() override {
        // The first program is normally still running when a test ends. It is killed and waited
        // for, so that it does not keep using the home folder while that is being removed.
        for (QProcess* process : {&first, &second})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
    }
    QString Run() const { return home.filePath("run"); }
    void Start(QProcess& process, const QStringList& arguments = {}) {
        process.setProcessEnvironment(environment);
        process.start(ZIVODESK_PROGRAM, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // The first start listens once its socket is there.
    bool Listening() {
        // At most 300 rounds of 50 ms, about 15 seconds.
        for (int round = 0; round < 300; ++round) {
            // QDir::System is needed because a socket is not listed as an ordinary file.
            if (!QDir(Run()).entryList({"zivodesk-*.socket"}, QDir::System).isEmpty()) return true;
            QThread::msleep(50);
        }
        return false;
    }
    // What a process wrote on standard error, after waiting for `line`.
    QString WaitForLine(QProcess& process, const QString& line, int rounds = 300) {
        QString seen;
        // Output can arrive in pieces that split a line, so it is gathered and searched as a
        // whole. After the rounds run out, 30 seconds by default, the text seen so far is returned
        // and the caller has to check it again.
        for (int round = 0; round < rounds && !seen.contains(line); ++round) {
            process.waitForReadyRead(100);
            seen += QString::fromLocal8Bit(process.readAllStandardError());
        }
        return seen;
    }

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess first, second;
};

TEST_F(SingleInstanceTest, TheSecondStartHandsOverAndEndsAndTheFirstComesForward) {
    Start(first);
    // Without this wait the second start could come before the first one listens and find nobody
    // to hand over to.
    ASSERT_TRUE(Listening());
    Start(second, {home.filePath("Bank.zvp")});
    ASSERT_TRUE(second.waitForFinished(40000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitForLine(first, "brought forward by another start").contains("brought forward by another start"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, WithMultiSessionBothRun) {
    {
        // The block matters: QSettings writes its file at the latest when it is destroyed, so the
        // setting is on disk before the first program starts.
        QSettings settings(home.filePath("config/Kelmora/Zivolt.ini"), QSettings::IniFormat);
        settings.setValue("Debug/MultiSession", "Yes");
    }
    Start(first);
    Start(second);
    EXPECT_FALSE(second.waitForFinished(2000));  // still running with its own window
    EXPECT_EQ(first.state(), QProcess::Running);
    // Five rounds of 100 ms suffice here, as the message is expected to stay away.
    EXPECT_FALSE(WaitForLine(first, "brought forward", 5).contains("brought forward"));
}

}  // namespace
