/*
 * Tests the log manager end to end, using the fixture's in-memory system log sink and a temporary
 * folder for the file log. Each test builds a manager, attaches the OS logger, the file logger or
 * both, and logs. It then calls flush before reading what the sinks hold, because lines reach the
 * sinks through a queue. The tests cover level words and line layout, the level mask, removing
 * loggers, masking of secret fields, bounded flushes against a hanging sink, drops when the queue
 * is full, cutting of long messages, and the shared instance behind the log macros.
 */
#include "LoggingFixture.h"

#include "support/logging/Log.h"
#include "support/logging/LogWorker.h"
#include "support/logging/ZRFileLogFormatter.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <future>

namespace velmora::logging::test {
namespace {

class LogManager : public LoggingFixture {};

TEST_F(LogManager, LinesCarryTheLevelWordFunctionAndLine)
{
    struct Case {
        unsigned flag;
        const char* word;
    };
    // Each single bit gets its own word, but the combined flag 3 is written as Verbose, not as
    // Error or Warn.
    const Case cases[] = {{1, "Error"}, {2, "Warn"}, {4, "Info"}, {8, "Debug"}, {16, "Verbose"}, {3, "Verbose"}};
    auto manager = makeManager();
    // 31 is 1|2|4|8|16, which enables every flag so that each case is emitted.
    manager->switchLogLevel(31);
    manager->addOSLogger();
    manager->addFileLogger();
    std::vector<std::string> expected;
    QByteArray expectedFile;
    for (const Case& c : cases) {
        manager->log(c.flag, "applicationDidFinishLaunching", 42, QStringLiteral("当前版本=1.0"));
        // An OS line is the tag, the level word, then the function and line joined by '-', then a
        // newline and the message. The file line is the same with the date text in front.
        const std::string body = std::string("[ZR]") + c.word + "applicationDidFinishLaunching-42\n当前版本=1.0";
        expected.push_back(body);
        // The fixture's clock stays at launchTime, so every file line carries the same date text.
        expectedFile += ZRFileLogFormatter::dateText(launchTime()).toUtf8() + QByteArray::fromStdString(body) + "\n";
    }
    manager->flush();
    EXPECT_EQ(osLines->lines(), expected);
    EXPECT_EQ(contents(manager->currentFilePath()), expectedFile);
    // The date text is the UTC time to the second followed by " +0000", with the tag right after
    // it and no space.
    const QByteArray utc = launchTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    EXPECT_TRUE(expectedFile.startsWith(utc + " +0000[ZR]Error"));
}

TEST_F(LogManager, EmitsOnlyFlagsContainedInTheMask)
{
    struct Case {
        unsigned flag;
        bool emitted;
    };
    // With mask 1|4, a flag is emitted only when it is nonzero and all its bits are in the mask.
    // So 5 passes, 3 fails because of bit 2, and 0 is dropped.
    const Case cases[] = {{1, true}, {2, false}, {4, true}, {5, true}, {8, false}, {16, false}, {3, false}, {0, false}};
    auto manager = makeManager();
    manager->switchLogLevel(1 | 4);
    manager->addOSLogger();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        manager->log(c.flag, "f", 1, QString::number(c.flag));
        if (c.emitted)
            expected.push_back(std::to_string(c.flag));
    }
    manager->flush();
    // messages() holds bare payloads, so only which flags got through matters here.
    EXPECT_EQ(osLines->messages(), expected);
}

TEST_F(LogManager, RemovedLoggersGetNothingMore)
{
    auto manager = makeManager();
    manager->addOSLogger();
    manager->addOSLogger();  // twice still writes once
    manager->log(Info, "f", 1, QStringLiteral("before"));
    // The sink object still lives in the fixture; after removal, later lines simply no longer
    // reach it.
    manager->removeOSLogger();
    manager->log(Info, "f", 2, QStringLiteral("after"));
    manager->flush();
    EXPECT_EQ(osLines->messages(), std::vector<std::string>{"before"});
}

TEST_F(LogManager, ReplyWithLoginTokenAndStorageSecretIsLoggedWithoutThem)
{
    // A data object with a login token, ordinary fields and a nested credentials object. Only the
    // token and the credential values may disappear.
    const QJsonObject reply{
        {QStringLiteral("code"), 200},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("logintoken"), QStringLiteral("LT-9f8e7d")},
                     {QStringLiteral("userName"), QStringLiteral("张三")},
                     {QStringLiteral("credentials"),
                      QJsonObject{{QStringLiteral("tmpSecretId"), QStringLiteral("AKIDxyz")},
                                  {QStringLiteral("tmpSecretKey"), QStringLiteral("SKabc")},
                                  {QStringLiteral("sessionToken"), QStringLiteral("ST+/==")}}},
                     {QStringLiteral("expiredTime"), 1700000000}}}};
    auto manager = makeManager();
    manager->addOSLogger();
    manager->addFileLogger();
    // The same reply is logged compact and indented, so each kept value must appear twice. The
    // masked key appears once per format, with or without a space after the colon.
    for (const auto format : {QJsonDocument::Compact, QJsonDocument::Indented})
        manager->log(Info, "login", 7, QStringLiteral("reply=%1").arg(QString::fromUtf8(QJsonDocument(reply).toJson(format))));
    manager->flush();

    const QString file = QString::fromUtf8(contents(manager->currentFilePath()));
    QString os;
    for (const std::string& line : osLines->lines())
        os += QString::fromStdString(line);
    // The file text and the joined OS lines face the same checks.
    for (const QString& written : {file, os}) {
        for (const char* secret : {"LT-9f8e7d", "AKIDxyz", "SKabc", "ST+/=="})
            EXPECT_FALSE(written.contains(QString::fromLatin1(secret))) << secret;
        EXPECT_EQ(written.count(QStringLiteral("\"logintoken\": \"***\"")) + written.count(QStringLiteral("\"logintoken\":\"***\"")), 2);
        EXPECT_EQ(written.count(QStringLiteral("张三")), 2);
        // expiredTime survives because only secret-named keys are masked.
        EXPECT_EQ(written.count(QStringLiteral("1700000000")), 2);
    }
}

// A system log that hangs (a stuck disk, a slow daemon) until it is released; keeps each message.
class StuckLines final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // The gate is a shared_future, so one set_value on the test's promise releases every write
    // waiting on it.
    explicit StuckLines(std::shared_future<void> gate) : m_gate(std::move(gate)) {}

    // Ready once the first message is stuck in here.
    std::future<void> entered() { return m_entered.get_future(); }
    std::vector<std::string> messages()
    {
        std::lock_guard lock(mutex_);
        return m_messages;
    }

protected:
    // base_sink calls this with mutex_ held, so messages() blocks while a write hangs at the gate;
    // read it only after release.
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        // The promise can be set only once; a second set_value would throw, so only the first
        // message signals.
        if (m_messages.empty())
            m_entered.set_value();
        m_gate.wait();
        // A message is recorded only after the gate opens.
        m_messages.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

private:
    std::shared_future<void> m_gate;
    std::promise<void> m_entered;
    std::vector<std::string> m_messages;
};

TEST_F(LogManager, FlushWaitsOnlyAsLongAsAllowedForAStuckLogger)
{
    std::promise<void> release;
    ZRLogManager::Options options;
    options.logsBaseFolder = dir.path();
    // Every OS sink this factory makes waits on the same gate.
    options.makeOSSink = [gate = release.get_future().share()] { return std::make_shared<StuckLines>(gate); };
    auto manager = std::make_unique<ZRLogManager>(std::move(options));
    manager->addOSLogger();
    manager->log(Info, "applicationWillTerminate", 1, QStringLiteral("=====applicationWillTerminate"));

    // A zero bound gives up at once and reports false while the line hangs in the sink.
    EXPECT_FALSE(manager->flush(std::chrono::milliseconds(0)));
    release.set_value();
    // Once released, the queued line finishes well within the bound, so flush reports true.
    EXPECT_TRUE(manager->flush(std::chrono::seconds(60)));
}

TEST_F(LogManager, LogLinesDuringTheExitDoNotWaitForAStuckFullQueueAndTheLossIsLogged)
{
    std::promise<void> release;
    auto stuck = std::make_shared<StuckLines>(release.get_future().share());
    std::future<void> entered = stuck->entered();
    ZRLogManager::Options options;
    options.logsBaseFolder = dir.path();
    options.makeOSSink = [stuck] { return stuck; };
    auto manager = std::make_unique<ZRLogManager>(std::move(options));
    manager->addOSLogger();
    manager->log(Info, "f", 1, QStringLiteral("first"));
    // Waits until the worker is busy inside the sink, so the queue is empty before filling starts.
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(manager->flush(std::chrono::milliseconds(0)));  // the exit's flush, which holds one place

    // The pending flush holds one place, so capacity minus one messages fill the queue. The next
    // 3, plus the applicationWillTerminate line, make the 4 drops in the note.
    const int fill = static_cast<int>(LogWorker::kCapacity) - 1;
    auto logging = std::async(std::launch::async, [&] {
        for (int i = 0; i < fill + 3; ++i)
            manager->log(Info, "f", 2, QStringLiteral("m"));
        manager->log(Info, "applicationWillTerminate", 3, QStringLiteral("=====applicationWillTerminate"));
    });
    // Fails if a post during the exit waited on the full queue instead of dropping.
    EXPECT_EQ(logging.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    release.set_value();  // lets a hanging log line through, so the test ends either way
    logging.get();
    manager->flush();

    std::vector<std::string> expected{"first"};
    expected.insert(expected.end(), fill, "m");
    // The drop count arrives after the kept messages, as a single line of its own.
    expected.push_back("4 log messages dropped: the log queue was full");
    EXPECT_EQ(stuck->messages(), expected);
}

TEST_F(LogManager, LongMessagesAreCutWithTheirLengthNotedAndSecretsHiddenUpToTheCut)
{
    auto manager = makeManager();
    manager->addOSLogger();
    // 6 characters of "reply=" plus 200000 make the 200006 in the note.
    const QString big = QStringLiteral("reply=") + QString(200000, u'x');
    // 15 characters before the value, 200000 inside it and 2 after make 200017. The cut falls
    // inside the token value.
    const QString cutInSecret = QStringLiteral(R"({"logintoken":")") + QString(200000, u'S') + QStringLiteral(R"("})");
    manager->log(Info, "f", 1, big);
    manager->log(Info, "f", 2, cutInSecret);
    // Exactly kMaxMessageLength characters is at the bound, so the message is kept whole.
    manager->log(Info, "f", 3, QString(ZRLogManager::kMaxMessageLength, u'y'));
    manager->flush();

    const std::vector<std::string> messages = osLines->messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(QString::fromStdString(messages[0]),
              big.left(ZRLogManager::kMaxMessageLength) + QStringLiteral("… [cut: 200006 characters in all]"));
    // Masking runs on the text up to the cut, so the partial token still becomes *** before the
    // note.
    EXPECT_EQ(QString::fromStdString(messages[1]),
              QStringLiteral(R"({"logintoken":"***… [cut: 200017 characters in all])"));
    EXPECT_EQ(messages[2], std::string(ZRLogManager::kMaxMessageLength, 'y'));  // at the bound: whole
}

TEST_F(LogManager, LogStatementsReachTheSharedInstanceOnceStarted)
{
    // Before start, running() is null and the macro's line is discarded.
    VLOG_INFO(QStringLiteral("before start goes nowhere"));
    ASSERT_EQ(ZRLogManager::running(), nullptr);

    // Points the shared instance's default log folder into the temporary directory.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    ZRLogManager::start();
    ZRLogManager& shared = ZRLogManager::sharedInstance();
    EXPECT_EQ(ZRLogManager::running(), &shared);
    shared.addFileLogger();
    const QString path = shared.currentFilePath();
    EXPECT_TRUE(path.startsWith(QDir(dir.path()).filePath(QStringLiteral("ZRLog/Logs/test_logging/"))));

    // The token in the query string is masked while the other parameters stay.
    VLOG_INFO(QStringLiteral("GET examInfo?logintoken=abc123&id=9"));
    shared.flush();
    shared.removeFileLogger();
    shared.flush();
    // The __LINE__ - 4 counts back to the VLOG_INFO line, so adding lines between them breaks this
    // check. TestBody is the function the gtest macro generates.
    EXPECT_TRUE(contents(path).endsWith("[ZR]InfoTestBody-" + QByteArray::number(__LINE__ - 4) +
                                        "\nGET examInfo?logintoken=***&id=9\n"));
}

}  // namespace
}  // namespace velmora::logging::test
