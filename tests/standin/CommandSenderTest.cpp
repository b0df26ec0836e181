#include "common/WaitUntil.h"
#include "StandinPaths.h"
#include "ProgramPaths.h"

#include "ControlClient.h"
#include "Scenario.h"
#include "Standin.h"

#include "runtime/VirtualScheduler.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

// The sender mode of the velmora-standin program, run as a user runs it from another shell: it
// ends with an answer or a clear error, never waits on without end.

namespace velmora::standin {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

const QString kCommand = QStringLiteral(R"({"cmd":"notify","params":"请注意考试纪律"})");

struct Sent {
    bool finished = false;
    int exitCode = -1;
    QJsonObject answer;
    QString errors;
};

// Runs the sender with the event loop turning, so listeners of the test can take its connection.
// The deadline only ends the test when the sender hangs; the sender's own limit is much shorter.
Sent runSender(const QStringList& arguments)
{
    QProcess sender;
    sender.start(QStringLiteral(VELMORA_STANDIN_PATH), arguments);
    Sent sent;
    sent.finished = waitUntil([&] { return sender.state() == QProcess::NotRunning; }, 30s);
    if (!sent.finished) {
        sender.kill();
        sender.waitForFinished(5000);
        return sent;
    }
    sent.exitCode = sender.exitCode();
    sent.answer = QJsonDocument::fromJson(sender.readAllStandardOutput()).object();
    sent.errors = QString::fromUtf8(sender.readAllStandardError());
    return sent;
}

// Takes connections and reads them, but never answers: a stand-in that hangs.
class SilentStandin {
public:
    explicit SilentStandin(const QString& path)
    {
        listening = server.listen(path);
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            while (QLocalSocket* socket = server.nextPendingConnection())
                held.emplace_back(socket);
        });
    }
    // Whether a command has arrived on a connection.
    bool commandArrived() const { return !held.empty() && held.front()->bytesAvailable() > 0; }

    bool listening = false;
    QLocalServer server;
    std::vector<std::unique_ptr<QLocalSocket>> held;
};

TEST(CommandSenderTest, EndsWithAClearErrorWhenNothingAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SilentStandin silent(dir.filePath(QStringLiteral("silent.sock")));
    ASSERT_TRUE(silent.listening);

    struct Case {
        const char* what;
        QStringList where;
        QString errorPart;
    };
    const Case cases[] = {
        {"no stand-in on that port", {QStringLiteral("--control-port"), QStringLiteral("1")},
         QStringLiteral("control socket")},
        {"no socket at that path",
         {QStringLiteral("--control-socket"), dir.filePath(QStringLiteral("missing.sock"))},
         QStringLiteral("control socket")},
        {"a socket that never answers",
         {QStringLiteral("--control-socket"), dir.filePath(QStringLiteral("silent.sock"))},
         QStringLiteral("no answer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sent sent = runSender(c.where + QStringList{QStringLiteral("--send-command"), kCommand});
        ASSERT_TRUE(sent.finished) << "the sender kept waiting";
        EXPECT_EQ(sent.exitCode, 1) << sent.errors.toStdString();
        EXPECT_FALSE(sent.answer.value(QStringLiteral("ok")).toBool(true));
        EXPECT_TRUE(sent.answer.value(QStringLiteral("error")).toString().contains(c.errorPart))
            << QJsonDocument(sent.answer).toJson().toStdString();
    }
}

// The sender's promise, on virtual time: an error 5 s after sending to a stand-in that never answers.
TEST(CommandSenderTest, GivesUpFiveSecondsAfterSendingWhenNothingAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SilentStandin silent(dir.filePath(QStringLiteral("silent.sock")));
    ASSERT_TRUE(silent.listening);
    VirtualScheduler time;
    ControlClient client(nullptr, &time);
    std::optional<QJsonObject> reply;
    QObject::connect(&client, &ControlClient::finished, &client, [&](const QJsonObject& answer) { reply = answer; });

    client.send(silent.server.fullServerName(), QJsonDocument::fromJson(kCommand.toUtf8()).object());
    ASSERT_TRUE(waitUntil([&] { return silent.commandArrived(); }, 30s))
        << "the command reaches the socket";
    time.advance(4999ms);
    EXPECT_FALSE(reply.has_value()) << "still waiting just before 5 s";
    time.advance(1ms);
    ASSERT_TRUE(reply.has_value()) << "given up at 5 s";
    EXPECT_FALSE(reply->value(QStringLiteral("ok")).toBool(true));
    EXPECT_TRUE(reply->value(QStringLiteral("error")).toString().contains(QStringLiteral("no answer")));
}

TEST(CommandSenderTest, ReachesTheStandinAtTheSocketItWasGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    auto scenario = Scenario::load(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO), QDateTime::currentMSecsSinceEpoch(),
                                   &error);
    ASSERT_TRUE(scenario) << error.toStdString();
    const QString socket = dir.filePath(QStringLiteral("control.sock"));
    Standin standin(Standin::Settings{*scenario, QStringLiteral("s4lt"), 0, 0, {}, socket});
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    ASSERT_EQ(standin.controlSocketPath(), socket);

    const Sent sent = runSender({QStringLiteral("--control-socket"), socket, QStringLiteral("--send-command"), kCommand});
    ASSERT_TRUE(sent.finished) << "the sender kept waiting";
    // The stand-in itself answers: no examinee is on its channel yet.
    EXPECT_EQ(sent.exitCode, 1);
    EXPECT_EQ(sent.answer.value(QStringLiteral("error")).toString(),
              QStringLiteral("no authenticated client on the messaging channel"));
}

}  // namespace
}  // namespace velmora::standin
