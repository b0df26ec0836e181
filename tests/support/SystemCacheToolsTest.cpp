/*
 * Exercises SystemCacheTools as a key-value session store backed by an INI file that plain
 * QSettings can also read. Each test gets a fresh temporary folder and points the store at a file
 * inside it. restart points the store elsewhere and back, so values read afterwards must have come
 * from disk. The cases cover how a login reply replaces identity fields, a token kept only in
 * memory and purged from an old file, owner-only permissions, failed writes, typed round trips,
 * removal forms and concurrent writers.
 */
#include "support/SystemCacheTools.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

using namespace velmora;

namespace {

using Store = SystemCacheTools;

class SessionStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later path depends on the temporary folder, and QTemporaryDir can fail to create
        // it.
        ASSERT_TRUE(m_dir.isValid());
        // The file sits in a subfolder that does not exist yet, so the store has to create it on
        // its first write.
        m_path = m_dir.filePath("velmora/session.ini");
        Store::setStorePath(m_path);
    }

    QByteArray fileBytes() const
    {
        QFile file(m_path);
        // Gives an empty array when the file is missing or unreadable; LoginTokenLivesInMemoryOnly
        // rules that out before searching the bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    unsigned fileMode() const
    {
        struct stat st {};
        if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
            return 0;
        // Masks off the file-type bits so only permission bits such as 0600 are compared; 0 stands
        // for a failed stat.
        return st.st_mode & 07777;
    }
    // A new run: the store is opened afresh on the same file.
    void restart()
    {
        // elsewhere.ini lies in the same temporary folder, so the detour leaves nothing behind
        // once the test ends.
        Store::setStorePath(m_dir.filePath("elsewhere.ini"));
        Store::setStorePath(m_path);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

// A login reply as the store receives it. It has no identityNum, user_id or role key, and the
// first two tests rely on that absence.
const QJsonObject kLoginData{
    {"logintoken", "tok-9f3a-Secret"},
    {"roomId", 880012},
    {"userName", "张三"},
    {"phone", "13800000000"},
};

TEST_F(SessionStore, LoginReplyWithoutIdentityNumRemovesTheStoredOne)
{
    // An identity number stored before the login reply arrives.
    Store::saveUserDefaultInforByValue("110101199001011234", "identityNum");
    ASSERT_EQ(Store::getUserDefaultInforByKey("identityNum").toString(), "110101199001011234");

    // Saving a reply dictionary replaces rather than merges: a key the reply lacks is removed from
    // the store.
    Store::saveUserDefaultInforByDic(kLoginData);

    EXPECT_FALSE(Store::getUserDefaultInforByKey("identityNum").isValid());
    EXPECT_EQ(Store::getUserDefaultInforByKey("userName").toString(), QString::fromUtf8("张三"));
    // The removal still holds after a reload, so it reached the file too.
    restart();
    EXPECT_FALSE(Store::getUserDefaultInforByKey("identityNum").isValid());
}

TEST_F(SessionStore, SuccessfulLoginLeavesNoUserIdOrRole)
{
    Store::saveUserDefaultInforByValue("u-1", "user_id");
    Store::saveUserDefaultInforByValue("2", "role");
    Store::saveUserDefaultInforByValue("old-token", "logintoken");
    Store::saveUserDefaultInforByValue("examinee", "velmora_phone");

    // The clear with QVariant(1) drops user_id, role and the old token. Per the expectations
    // below, it keeps velmora_phone, which the argument-less clear in RemovalForms does remove.
    Store::removeAllCacheInUserDefault(QVariant(1));
    Store::saveUserDefaultInforByDic(kLoginData);
    // The phone from the reply is stored under its own key by an explicit call here, separate from
    // the dictionary save.
    Store::saveUserDefaultInforByValue(kLoginData.value("phone").toVariant(), "velmora_phone2");
    Store::saveUserDefaultInforByValue("examinee", "velmora_phone3");

    EXPECT_FALSE(Store::getUserDefaultInforByKey("user_id").isValid());
    EXPECT_FALSE(Store::getUserDefaultInforByKey("role").isValid());
    EXPECT_EQ(Store::getUserDefaultInforByKey("logintoken").toString(), "tok-9f3a-Secret");
    EXPECT_EQ(Store::getUserDefaultInforByKey("velmora_phone").toString(), "examinee");
    EXPECT_EQ(Store::getUserDefaultInforByKey("velmora_phone2").toString(), "13800000000");
    EXPECT_EQ(Store::getUserDefaultInforByKey("velmora_phone3").toString(), "examinee");
}

TEST_F(SessionStore, LoginTokenLivesInMemoryOnly)
{
    Store::saveUserDefaultInforByDic(kLoginData);
    // A later single-key write of the token replaces the one taken from the dictionary.
    Store::saveUserDefaultInforByValue("tok-second-Secret", "logintoken");

    EXPECT_EQ(Store::getUserDefaultInforByKey("logintoken").toString(), "tok-second-Secret");
    const QByteArray bytes = fileBytes();
    // The file must exist and hold the other keys, yet contain neither the token value nor its key
    // name.
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("Secret"));
    EXPECT_FALSE(bytes.contains("logintoken"));

    restart();
    EXPECT_FALSE(Store::getUserDefaultInforByKey("logintoken").isValid());
    // roomId from the same reply comes back as an integer after the reload, showing the rest of
    // the dictionary did reach disk.
    EXPECT_EQ(Store::getUserDefaultInforByKey("roomId").toLongLong(), 880012);
}

TEST_F(SessionStore, TokenLeftInTheFileIsRemovedOnFirstUse)
{
    {
        // Writes the file directly with QSettings, bypassing the store, so the token sits on disk
        // before the store opens it.
        QSettings old(m_path, QSettings::IniFormat);
        old.setValue("logintoken", "stale-Secret");
        // The stored text is the JSON form of a string, and it reads back below as the bare
        // string, so the store reads file values as JSON.
        old.setValue("velmora_phone", "\"kept\"");
        old.sync();
    }
    ASSERT_TRUE(fileBytes().contains("stale-Secret"));
    restart();

    // The first read both hides the stale token and removes it from the file, as the next line
    // checks.
    EXPECT_FALSE(Store::getUserDefaultInforByKey("logintoken").isValid());
    EXPECT_FALSE(fileBytes().contains("stale-Secret"));
    EXPECT_EQ(Store::getUserDefaultInforByKey("velmora_phone").toString(), "kept");
}

TEST_F(SessionStore, FileIsReadableByItsOwnerOnly)
{
    // With a zero umask the process may create files with any mode, so the 0600 checked below
    // comes from the store itself.
    const mode_t previousMask = ::umask(0);
    Store::saveUserDefaultInforByValue("examinee", "velmora_phone");
    ::umask(previousMask);
    EXPECT_EQ(fileMode(), 0600u);

    // A file left wider by someone else is narrowed on the next write.
    ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadOther));
    Store::saveUserDefaultInforByValue("code", "velmora_yqm");
    EXPECT_EQ(fileMode(), 0600u);
}

// Places no write can reach, whoever runs the test: the file is a folder, or its folder is a file.
TEST_F(SessionStore, AFailedWriteIsReportedAndLeavesTheModeOfWhatIsNotItsFileAlone)
{
    // mkpath makes session.ini itself a folder, so opening it as a file fails.
    const QString fileFolder = m_dir.filePath("as-folder/session.ini");
    ASSERT_TRUE(QDir().mkpath(fileFolder));
    // An empty regular file that the second case then tries to use as a folder.
    const QString fileParent = m_dir.filePath("plain-file");
    {
        QFile file(fileParent);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        QString path;
        QString untouched;  // keeps its mode
    };
    const Case cases[] = {
        {"session.ini is a folder", fileFolder, fileFolder},
        {"its folder is a file", fileParent + "/session.ini", fileParent},
    };
    auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each untouched path starts at 0755, so any chmod by the store would show up as a changed
        // mode.
        ASSERT_EQ(::chmod(QFile::encodeName(c.untouched).constData(), 0755), 0);
        Store::setStorePath(c.path);
        // Both save forms must return false when the file cannot be written.
        EXPECT_FALSE(Store::saveUserDefaultInforByValue("examinee", "velmora_phone"));
        EXPECT_FALSE(Store::saveUserDefaultInforByDic(kLoginData));
        // The clear's outcome is not checked; it must only leave the modes alone.
        Store::removeAllCacheInUserDefault();
        EXPECT_EQ(modeOf(c.untouched), 0755u);
    }
    Store::setStorePath(m_path);
    // Back on a writable path every save form returns true, the in-memory token write included.
    EXPECT_TRUE(Store::saveUserDefaultInforByValue("examinee", "velmora_phone"));
    EXPECT_TRUE(Store::saveUserDefaultInforByDic(kLoginData));
    EXPECT_TRUE(Store::saveUserDefaultInforByValue("in memory", "logintoken"));
}

TEST_F(SessionStore, ValuesReadBackWithTheirTypeInAFreshRun)
{
    struct Case {
        const char* key;
        QVariant written;
        QVariant expected;
    };
    // Integers come back as qlonglong, for example 880012 written as int. Digit strings such as
    // time_stamp stay strings, so the type follows what was written, not what the text looks like.
    const Case cases[] = {
        {"text_digits", QString("880012"), QString("880012")},
        {"number", 880012, qlonglong(880012)},
        {"big_number", qlonglong(9007199254740993), qlonglong(9007199254740993)},
        {"time_stamp", QString("1700000000123"), QString("1700000000123")},
        {"fraction", 1.5, 1.5},
        {"flag", true, true},
        {"chinese", QString::fromUtf8("账号：张三"), QString::fromUtf8("账号：张三")},
        {"punctuation", QString("a,b;c=\"d\" @e \\f"), QString("a,b;c=\"d\" @e \\f")},
        {"at_sign", QString("@Invalid()"), QString("@Invalid()")},
        {"empty", QString(""), QString("")},
        {"json_text", QString("{\"a\":1}"), QString("{\"a\":1}")},
    };
    for (const Case& c : cases)
        Store::saveUserDefaultInforByValue(c.written, c.key);
    restart();
    for (const Case& c : cases) {
        const QVariant got = Store::getUserDefaultInforByKey(c.key);
        EXPECT_EQ(got.metaType(), c.expected.metaType()) << c.key;
        EXPECT_EQ(got, c.expected) << c.key;
    }
    // Also readable by a plain QSettings on the same file, without the store's help.
    QSettings direct(m_path, QSettings::IniFormat);
    // Only presence is checked: the key stands in the file in ordinary INI form.
    EXPECT_TRUE(direct.contains("number"));
}

TEST_F(SessionStore, RoomIdIsStoredAsReceived)
{
    // roomId keeps whatever JSON type the reply gives it: text stays text and a number becomes
    // qlonglong.
    Store::saveUserDefaultInforByDic(QJsonObject{{"roomId", "A-17"}});
    EXPECT_EQ(Store::getUserDefaultInforByKey("roomId"), QVariant(QString("A-17")));
    Store::saveUserDefaultInforByDic(QJsonObject{{"roomId", 17}});
    EXPECT_EQ(Store::getUserDefaultInforByKey("roomId"), QVariant(qlonglong(17)));
    // A null entry is treated as missing.
    Store::saveUserDefaultInforByDic(QJsonObject{{"roomId", QJsonValue::Null}});
    EXPECT_FALSE(Store::getUserDefaultInforByKey("roomId").isValid());
}

TEST_F(SessionStore, RemovalForms)
{
    Store::saveUserDefaultInforByValue("examinee", "velmora_phone");
    Store::saveUserDefaultInforByValue("code", "velmora_yqm");
    Store::saveUserDefaultInforByValue("tok", "logintoken");

    // Saving an invalid QVariant removes the key, just as removeUserDefaultByKey does below.
    Store::saveUserDefaultInforByValue(QVariant(), "velmora_phone");
    EXPECT_FALSE(Store::getUserDefaultInforByKey("velmora_phone").isValid());
    Store::removeUserDefaultByKey("velmora_yqm");
    EXPECT_FALSE(Store::getUserDefaultInforByKey("velmora_yqm").isValid());
    EXPECT_FALSE(Store::getUserDefaultInforByKey("never_written").isValid());

    Store::saveUserDefaultInforByValue("again", "velmora_phone");
    // The argument-less clear drops the in-memory token as well as the file's keys.
    Store::removeAllCacheInUserDefault();
    EXPECT_FALSE(Store::getUserDefaultInforByKey("velmora_phone").isValid());
    EXPECT_FALSE(Store::getUserDefaultInforByKey("logintoken").isValid());
    restart();
    EXPECT_FALSE(Store::getUserDefaultInforByKey("velmora_phone").isValid());
}

TEST_F(SessionStore, ConcurrentWritersLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kKeysEach = 20;
    // unique_ptr owns each QThread, so every thread is deleted after the waits below.
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes its own 20 keys and reads each back at once, so its reads interleave
        // with the other threads' writes.
        threads.emplace_back(QThread::create([t] {
            for (int k = 0; k < kKeysEach; ++k) {
                const QString key = QString("key_%1_%2").arg(t).arg(k);
                // Values t*100 + k are distinct while k stays below 100; thread 2, key 7 stores
                // 207.
                Store::saveUserDefaultInforByValue(t * 100 + k, key);
                Store::getUserDefaultInforByKey(key);
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        ASSERT_TRUE(thread->wait(30000));
    // Checking after a reload shows that no thread's write was lost from the file, not just from
    // memory.
    restart();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeysEach; ++k)
            EXPECT_EQ(Store::getUserDefaultInforByKey(QString("key_%1_%2").arg(t).arg(k)).toInt(), t * 100 + k);
    }
}

}  // namespace
