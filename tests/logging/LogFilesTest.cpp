/*
 * Tests the log file manager: file names, owner-only permissions, rolling by size and by age,
 * reuse of the last file, retention of seven files, a disk quota, cutting of oversized messages,
 * and a fallback when the folder cannot be created. Each test gets a manager from the
 * LoggingFixture, whose clock the expected names show starting at 2024.12.30 12:00:00.
 * advanceSeconds moves that clock forward. Both filePaths and currentFilePath are read after flush
 * so that writes have landed.
 */
#include "LoggingFixture.h"

#include "support/logging/ZRFileLogFormatter.h"
#include "support/logging/ZRLogFileManager.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace velmora::logging::test {
namespace {

// 3 MiB, or 3 × 1024 × 1024 bytes, the size at which a log file counts as full.
constexpr qint64 kMaxFileSize = 3145728;

// Writes text, then extends the file to size without writing bytes. If size is not larger than the
// text, the file holds just the text. A failed ASSERT here returns only from this helper.
void writeFile(const QString& path, qint64 size, const QByteArray& text = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(text);
    if (size > text.size()) {
        ASSERT_TRUE(file.resize(size));  // sparse: quota tests need size, not bytes on disk
    }
}

// Strips directories but keeps order, so assertions can compare bare names newest first.
QStringList names(const QStringList& paths)
{
    QStringList result;
    for (const QString& path : paths)
        result << QFileInfo(path).fileName();
    return result;
}

TEST(LogFileNames, UseCalendarYearAndFixedWidthFields)
{
    struct Case {
        QDateTime time;
        const char* name;
    };
    // The first two dates sit where the week-numbering year differs from the calendar year, so
    // only names built from the calendar year pass. The third case checks zero padding.
    const Case cases[] = {
        {QDateTime(QDate(2024, 12, 30), QTime(23, 59, 58)), "2024.12.30-23.59.58.log"},  // week year is 2025
        {QDateTime(QDate(2021, 1, 1), QTime(0, 0, 0)), "2021.01.01-00.00.00.log"},       // week year is 2020
        {QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0)), "2024.05.01-08.30.00.log"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZRLogFileManager::newLogFileName(c.time), QString::fromLatin1(c.name));
    // Milliseconds are padded to three digits, so 7 ms gives "007".
    EXPECT_EQ(ZRFileLogFormatter::getTimeStringWithDate(QDateTime(QDate(2024, 12, 30), QTime(8, 9, 10, 7))),
              QStringLiteral("2024.12.30-08.09.10.007"));
}

class LogFiles : public LoggingFixture {};

TEST_F(LogFiles, FolderIsPerProcessAndPrivate)
{
    auto manager = makeManager();
    const QString path = manager->currentFilePath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).filePath(QStringLiteral("ZRLog/Logs/test_logging")));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("2024.12.30-12.00.00")));

    // Uses POSIX stat for the exact mode bits: 0700 and 0600 mean only the owner can enter the
    // folder or read the file.
    struct stat folder {}, file {};
    ASSERT_EQ(::stat(QFile::encodeName(logsFolder()).constData(), &folder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
}

TEST_F(LogFiles, RollsWhenTheFileReachesThreeMegabytes)
{
    auto manager = makeManager();
    manager->addFileLogger();
    const QString payload(1000, u'x');
    // Builds the exact bytes one log call writes: a dated header with the tag, level, function and
    // line number, a newline, the payload and a newline.
    const QByteArray line = ZRFileLogFormatter::dateText(launchTime()).toUtf8() + "[ZR]Inforoll-1\n" + payload.toUtf8() + "\n";
    // Ceiling of the limit over the line size: a 1040-byte line would give (3145728 + 1039) / 1040
    // = 3025 lines to reach 3 MiB.
    const qint64 linesToFill = (kMaxFileSize + line.size() - 1) / line.size();
    // The two extra lines must land in the new file after the roll.
    for (qint64 i = 0; i < linesToFill + 2; ++i)
        manager->log(Info, "roll", 1, payload);
    manager->flush();

    // Same second: the new file must not be the old one reopened.
    const QStringList files = manager->filePaths();
    ASSERT_EQ(files.size(), 2) << qPrintable(names(files).join(u' '));
    EXPECT_EQ(files.first(), manager->currentFilePath());
    // The old file stops at exactly linesToFill lines, so the roll happens before the first write
    // past the limit.
    EXPECT_EQ(QFileInfo(files.at(1)).size(), linesToFill * line.size());
    EXPECT_EQ(contents(files.first()), line + line);
}

TEST_F(LogFiles, RollsWhenTheFileIsADayOld)
{
    auto manager = makeManager();
    manager->addFileLogger();
    const QString first = manager->currentFilePath();
    // One second short of a day, so the first file must still be in use.
    advanceSeconds(86399);
    manager->log(Info, "f", 1, QStringLiteral("still today"));
    manager->flush();
    EXPECT_EQ(manager->currentFilePath(), first);

    // At a full 86400 seconds of age, the next log call must open a new file.
    advanceSeconds(1);
    manager->log(Info, "f", 2, QStringLiteral("a day later"));
    manager->flush();
    const QString second = manager->currentFilePath();
    EXPECT_NE(second, first);
    EXPECT_TRUE(contents(first).endsWith("still today\n"));
    EXPECT_TRUE(contents(second).endsWith("a day later\n"));
}

TEST_F(LogFiles, ContinuesTheLastFileOnlyWhileItIsYoungAndSmall)
{
    struct Case {
        const char* name;
        qint64 size;
        bool reused;
    };
    // The launch is 12:00:00 on the 30th. The second file is a day and a second older than that,
    // and the third is already at the size limit, so only the first may be continued.
    const Case cases[] = {
        {"2024.12.30-01.00.00.log", 4, true},
        {"2024.12.29-11.59.59.log", 4, false},  // a day and a second old
        {"2024.12.30-01.00.00.log", kMaxFileSize, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir base;
        // A bare manager is built only to learn its logs directory, so the old file sits where
        // makeManager's manager looks.
        const QString folder = ZRLogFileManager(base.path()).logsDirectory();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString last = QDir(folder).filePath(QString::fromLatin1(c.name));
        writeFile(last, c.size, "old\n");

        auto manager = makeManager(base.path());
        manager->addFileLogger();
        manager->log(Info, "f", 1, QStringLiteral("new"));
        manager->flush();
        EXPECT_EQ(manager->currentFilePath() == last, c.reused) << c.name;
        EXPECT_EQ(contents(last).endsWith("new\n"), c.reused) << c.name;
    }
}

TEST_F(LogFiles, KeepsSevenLogFilesAndNeverTouchesOtherFiles)
{
    ASSERT_TRUE(QDir().mkpath(logsFolder()));
    for (int day = 1; day <= 7; ++day)
        writeFile(QDir(logsFolder()).filePath(QStringLiteral("2024.12.0%1-10.00.00.log").arg(day)), 10);
    // These names do not match the log name pattern, so pruning must leave them alone.
    writeFile(QDir(logsFolder()).filePath(QStringLiteral("notes.txt")), 10);
    writeFile(QDir(logsFolder()).filePath(QStringLiteral("2024.11.01-10.00.00.log.gz")), 10);

    auto manager = makeManager();
    const QString current = manager->currentFilePath();
    QStringList files = names(manager->filePaths());
    EXPECT_EQ(files.size(), 7);
    EXPECT_EQ(files.first(), QFileInfo(current).fileName());
    EXPECT_FALSE(files.contains(QStringLiteral("2024.12.01-10.00.00.log")));
    EXPECT_EQ(files.last(), QStringLiteral("2024.12.02-10.00.00.log"));

    advanceSeconds(1);
    ::testing::internal::CaptureStdout();
    manager->createAndRollToNewFile();
    manager->flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "rollLogFileWithCompletionBlock\n");
    files = names(manager->filePaths());
    EXPECT_EQ(files.size(), 7);
    // advanceSeconds(1) gives the new file a name distinct from the first one.
    EXPECT_EQ(files.first(), QStringLiteral("2024.12.30-12.00.01.log"));
    EXPECT_FALSE(files.contains(QStringLiteral("2024.12.02-10.00.00.log")));

    EXPECT_TRUE(QFile::exists(QDir(logsFolder()).filePath(QStringLiteral("notes.txt"))));
    EXPECT_TRUE(QFile::exists(QDir(logsFolder()).filePath(QStringLiteral("2024.11.01-10.00.00.log.gz"))));
}

TEST_F(LogFiles, DeletesOldestFilesBeyondTheDiskQuota)
{
    ASSERT_TRUE(QDir().mkpath(logsFolder()));
    for (int day = 1; day <= 4; ++day)
        writeFile(QDir(logsFolder()).filePath(QStringLiteral("2024.12.0%1-10.00.00.log").arg(day)), kMaxFileSize);
    // If this 60 MiB file counted toward the quota, every log would be deleted, so the quota must
    // count log files only.
    writeFile(QDir(logsFolder()).filePath(QStringLiteral("big.txt")), 20 * kMaxFileSize);

    auto manager = makeManager();
    // Called only so the manager opens its current file; the listing below expects pruning to be
    // done by then.
    manager->currentFilePath();
    // New file + three of 3 MiB = 9437184 bytes fit in 10383360; a fourth would not.
    EXPECT_EQ(names(manager->filePaths()),
              QStringList({QStringLiteral("2024.12.30-12.00.00.log"), QStringLiteral("2024.12.04-10.00.00.log"),
                           QStringLiteral("2024.12.03-10.00.00.log"), QStringLiteral("2024.12.02-10.00.00.log")}));
    EXPECT_TRUE(QFile::exists(QDir(logsFolder()).filePath(QStringLiteral("big.txt"))));
}

TEST_F(LogFiles, AFloodOfLargeRepliesKeepsTheEarlierFilesAndTheLaunchLines)
{
    ASSERT_TRUE(QDir().mkpath(logsFolder()));
    const QStringList earlier = {QStringLiteral("2024.12.28-09.00.00.log"), QStringLiteral("2024.12.29-09.00.00.log")};
    for (const QString& name : earlier)
        writeFile(QDir(logsFolder()).filePath(name), 0, "2024-12-29 09:00:00 +0000[ZR]Infoexam-1\nhanded over\n");

    auto manager = makeManager();
    manager->addFileLogger();
    // This launch line must survive the flood that follows.
    manager->log(Info, "applicationDidFinishLaunching", 75, QStringLiteral("当前版本=1.0"));
    // One reply of 10 MB, then a stream of smaller large ones.
    manager->log(Info, "handleBody", 80, QStringLiteral("examInfo===GET 请求返回的数据===") + QString(10 * 1024 * 1024, u'x'));
    const QString large = QString(512 * 1024, u'y');
    for (int i = 0; i < 30; ++i)
        manager->log(Info, "handleBody", 80, large);
    manager->flush();

    const QStringList files = names(manager->filePaths());
    // The cut keeps the flood small enough that neither the count rule nor the quota removes the
    // two earlier files.
    for (const QString& name : earlier)
        EXPECT_TRUE(files.contains(name)) << qPrintable(name);
    QByteArray all;
    for (const QString& path : manager->filePaths())
        all += contents(path);
    EXPECT_TRUE(all.contains("当前版本=1.0"));
    EXPECT_TRUE(all.contains("[cut: 10485785 characters in all]"));
    // Each of the 30 messages of 524288 characters is cut on its own.
    EXPECT_EQ(all.count("[cut: 524288 characters in all]"), 30);
}

TEST_F(LogFiles, UnwritableFolderDropsFileOutputButNotTheOSLog)
{
    // A regular file stands where the base folder should be, so no log folder can be created.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    writeFile(blocker, 1);
    auto manager = makeManager(blocker);
    manager->addOSLogger();
    manager->addFileLogger();
    manager->log(Info, "f", 3, QStringLiteral("still logged"));
    manager->flush();
    EXPECT_TRUE(manager->currentFilePath().isEmpty());
    // The OS log line has no date and holds the header and the message, split by a newline.
    EXPECT_EQ(osLines->lines(), std::vector<std::string>{"[ZR]Infof-3\nstill logged"});
}

}  // namespace
}  // namespace velmora::logging::test
