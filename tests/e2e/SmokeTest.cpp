// The production client as a separate process on the X server: it starts, shows its window and
// leaves cleanly through its own termination when asked to stop.
#include "common/WaitUntil.h"
#include "platform/singleinstance/SingleInstance.h"
#include "ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <string>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the screen shows a white window of at least the login window's size around its centre.
bool whiteWindowAtCentre()
{
    // Grabs the whole screen (window 0) and checks four points around its centre, so the window
    // must be white across at least 720 by 490 pixels; on a 1920x1080 screen the centre is (959,
    // 539) and the points are (599, 299), (1319, 299), (599, 789) and (1319, 789). Returning false
    // when there is no screen lets waitUntil keep polling.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QImage shot = screen->grabWindow(0).toImage();
    const QPoint centre = shot.rect().center();
    for (const QPoint offset : {QPoint(-360, -240), QPoint(360, -240), QPoint(-360, 250), QPoint(360, 250)}) {
        const QPoint p = centre + offset;
        // A point outside the grabbed image counts as not shown, so a screen smaller than the
        // probed area fails instead of reading out of range.
        if (!shot.rect().contains(p) || shot.pixelColor(p) != QColor(Qt::white))
            return false;
    }
    return true;
}

QString readAll(const QString& folder)
{
    QString text;
    // Only *.log files directly in the folder are read, not subfolders; a missing folder or an
    // unreadable file adds nothing, so a missing log shows up as a failed contains check.
    for (const QFileInfo& info : QDir(folder).entryInfoList({"*.log"}, QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

TEST(ClientSmoke, StartsShowsItsWindowAndQuitsCleanlyOnTerminate)
{
    // Grabbing the screen and reading X windows needs the xcb platform.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile config(home.filePath("deployment.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Nothing listens there: the client's requests fail, which it shows and survives.
    config.write(R"({"gatewayBase":"http://127.0.0.1:9/","signingSalt":"smoke12","messagingHost":"127.0.0.1:9","messagingScheme":"ws"})");
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The XDG folders and TMPDIR point into the temporary folder, so the client writes its config,
    // data and logs where the test reads them afterwards.
    env.insert("VELMORA_CONFIG", config.fileName());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("TMPDIR", home.path());  // its single-instance socket stays in this test's folder
    QProcess client;
    client.setProcessEnvironment(env);
    // Merged channels put stdout and stderr into the single readAll after exit, where the
    // presentation message is searched.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(VELMORA_CLIENT_PATH), {});
    ASSERT_TRUE(client.waitForStarted(5000));

    // An unmet expectation does not stop the test, so the client is still terminated and its exit
    // is checked.
    const bool shown = velmora::test::waitUntil(whiteWindowAtCentre, std::chrono::seconds(20));
    EXPECT_TRUE(shown) << "no login window on screen";
    // The GL driver costs about 60 MiB; only the exam's web engine needs it, and loads it itself.
    std::ifstream maps("/proc/" + std::to_string(client.processId()) + "/maps");
    // An empty text means the maps file could not be read; that is checked separately, so the
    // driver check cannot pass on nothing.
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(mapped.empty());
    EXPECT_EQ(mapped.find("/dri/"), std::string::npos) << "a GL driver is loaded at the login window";

    ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    ASSERT_TRUE(client.waitForFinished(15000)) << "the client did not stop";
    const QString output = QString::fromUtf8(client.readAll());
    // A normal exit with code 0 means the client handled SIGTERM itself rather than being killed
    // by the signal.
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(client.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Set presentation options"));

    // The path lies under the XDG_DATA_HOME given to the client.
    const QString logs = readAll(home.filePath("data/ZRLog/Logs/velmora"));
    EXPECT_TRUE(logs.contains("=====applicationWillTerminate")) << "termination ran and reached the log";
}

// A configuration path that never delivers (a FIFO) must neither hang the client nor leave a socket
// that later launches would hand their links to.
TEST(ClientSmoke, AFifoConfigurationIsNamedAndLeavesTheSingleInstanceSocketFree)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString fifo = home.filePath("deployment.json");
    // The test never opens the FIFO for writing, so a reader that opened it without looking at its
    // type could block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_CONFIG", fifo);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("TMPDIR", home.path());
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(VELMORA_CLIENT_PATH), {});
    ASSERT_TRUE(client.waitForStarted(5000));

    // Each readAll drains what has arrived, so the text is accumulated; a message split across two
    // reads would otherwise be missed.
    QString output;
    const bool named = velmora::test::waitUntil(
        [&] {
            output += QString::fromUtf8(client.readAll());
            return output.contains(QStringLiteral("is a FIFO, not a regular file"));
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(named) << "the client did not name its configuration problem: " << output.toStdString();
    EXPECT_TRUE(output.contains(fifo)) << output.toStdString();

    // The socket name is TMPDIR plus velmora-client-<uid>, for example home/velmora-client-1000
    // for uid 1000, which is the same name the next test listens on.
    const QString socketPath = home.filePath(QStringLiteral("velmora-client-%1").arg(::getuid()));
    EXPECT_FALSE(QFileInfo::exists(socketPath)) << "a client that cannot run took the single-instance socket";

    ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    const bool stopped = client.waitForFinished(15000);
    // If SIGTERM does not stop the client, it is killed so it does not outlive the test, while
    // stopped keeps the first outcome for the check below.
    if (!stopped) {
        client.kill();
        client.waitForFinished(5000);
    }
    EXPECT_TRUE(stopped) << "the client did not stop";
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << "termination is handled from the start";
    // A client that cannot read its configuration ends normally but with code 1.
    EXPECT_EQ(client.exitCode(), 1);
}

// A second launch hands its link to the running client (here the test) and says when it was refused.
TEST(ClientSmoke, ASecondLaunchEndsWithAnErrorWhenTheRunningClientRefusesItsLink)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The test plays the running client by listening where a launched client looks for one.
    velmora::platform::SingleInstance running(home.filePath(QStringLiteral("velmora-client-%1").arg(::getuid())));
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &velmora::platform::SingleInstance::urlsReceived,
                     [&](const QStringList& urls) { received += urls; });

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_CONFIG", home.filePath("absent.json"));  // a second launch needs none
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("TMPDIR", home.path());
    const QString small = QStringLiteral("velmora://open?token=alice;AB12");
    // The token is 70 × 1024 = 71680 characters, above 64 KiB (65536), so this case expects exit
    // code 1 and no URL received.
    const QString large = QStringLiteral("velmora://open?token=") + QString(70 * 1024, u'a');
    const struct {
        const char* name;
        QString url;
        int exitCode;
        QStringList received;
    } cases[] = {
        {"taken", small, 0, {small}},
        {"over 64 KiB", large, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(VELMORA_CLIENT_PATH), {c.url});
        ASSERT_TRUE(second.waitForStarted(5000));
        // The running side answers from this loop.
        const bool finished = velmora::test::waitUntil(
            [&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
        // The stray process is killed before the assertion can end the test.
        if (!finished) {
            second.kill();
            second.waitForFinished(5000);
        }
        ASSERT_TRUE(finished);
        // Channels are not merged here, so "refused" must appear on stderr.
        const QString errors = QString::fromUtf8(second.readAllStandardError());
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), c.exitCode) << errors.toStdString();
        EXPECT_EQ(errors.contains(QStringLiteral("refused")), c.exitCode != 0) << errors.toStdString();
        // The received signal may come after the second process exits, so the test waits briefly;
        // in the refused case the wait times out and the empty list is compared.
        velmora::test::waitUntil([&] { return !received.isEmpty(); }, std::chrono::milliseconds(200));
        EXPECT_EQ(received, c.received);
    }
}

}  // namespace
