#include "app/UrlSchemeHandler.h"
#include "login/LoginViewController.h"
#include "platform/singleinstance/SingleInstance.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"

#include "common/WaitUntil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velmora;

namespace {

class UrlSchemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemCacheTools::setStorePath(dir.filePath("session.ini"));
        received = NotificationCenter::defaultCenter().addObserver(
            "URLSchemeReceived", [this](const Notification& n) { urls.append(n.userInfo.value("url").toUrl()); });
    }
    static QString stored(const char* key) { return SystemCacheTools::getUserDefaultInforByKey(key).toString(); }
    static QString base64(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

    QTemporaryDir dir;
    ObserverToken received;
    QList<QUrl> urls;
    UrlSchemeHandler handler;
};

struct UrlCase {
    const char* name;
    QString url;
    QString phone;  // empty: nothing stored
    QString code;
    bool posted;
};

TEST_F(UrlSchemeTest, StoresNameAndCodeOnlyForTwoParts)
{
    const QString invalidUtf8 = QString::fromLatin1(QByteArray("\xff\xfe;\xfd").toBase64());
    const UrlCase cases[] = {
        {"base64", "velmora://open?token=" + base64("张三;AB12"), "张三", "AB12", true},
        {"raw text", "velmora://open?token=13800000000;XY99", "13800000000", "XY99", true},
        {"three parts", "velmora://open?token=" + base64("a;b;c"), "", "", true},
        {"no separator", "velmora://open?token=" + base64("abc"), "", "", true},
        {"invalid utf-8", "velmora://open?token=" + invalidUtf8, "", "", true},
        {"empty token", "velmora://open?token=", "", "", true},
        {"other host", "velmora://close?token=" + base64("a;b"), "", "", false},
        {"other scheme", "other://open?token=" + base64("a;b"), "", "", false},
        // QUrl lower-cases scheme and host; the link must be written exactly.
        {"upper-case host", "velmora://OPEN?token=" + base64("a;b"), "", "", false},
        {"upper-case scheme", "Velmora://open?token=" + base64("a;b"), "", "", false},
        {"path after host", "velmora://open/?token=" + base64("a;b"), "a", "b", true},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        SystemCacheTools::removeAllCacheInUserDefault();
        urls.clear();
        handler.handleURLText(c.url);
        EXPECT_EQ(stored("velmora_phone"), c.phone);
        EXPECT_EQ(stored("velmora_yqm"), c.code);
        EXPECT_EQ(urls.size(), c.posted ? 1 : 0);
    }
}

// Only what a login page can show and the examinee could type is stored: no control or
// text-direction characters, short entries, UTF-8 only.
TEST_F(UrlSchemeTest, StoresNothingThatIsNotAPlainShortEntry)
{
    const QString name64(64, u'n');
    const struct {
        const char* name;
        QString url;
        QString phone;  // empty: nothing stored
        QString code;
    } cases[] = {
        {"longest entries", "velmora://open?token=" + base64(name64 + ";" + QString(64, u'c')), name64, QString(64, u'c')},
        {"percent-encoded UTF-8", "velmora://open?token=%E5%BC%A0%E4%B8%89;AB12", "张三", "AB12"},
        {"Base64 with + and /", "velmora://open?token=" + base64("~~~;???"), "~~~", "???"},
        {"name too long", "velmora://open?token=" + base64(QString(65, u'n') + ";AB12"), "", ""},
        {"code too long", "velmora://open?token=" + base64("alice;" + QString(65, u'c')), "", ""},
        {"60000 characters", "velmora://open?token=" + QString(60000, u'n') + ";AB12", "", ""},
        {"NUL in the name, plain", "velmora://open?token=ali%00ce;AB12", "", ""},
        {"NUL in the name, Base64", "velmora://open?token=" + base64(QStringLiteral("ali") + QChar(0) + "ce;AB12"), "", ""},
        {"escape sequence", "velmora://open?token=" + base64("\x1b[2Jalice;AB12"), "", ""},
        {"line break in the code", "velmora://open?token=" + base64("alice;AB\n12"), "", ""},
        {"tab", "velmora://open?token=alice%09;AB12", "", ""},
        {"C1 control", "velmora://open?token=" + base64(QStringLiteral("alice") + QChar(0x85) + ";AB12"), "", ""},
        {"delete", "velmora://open?token=alice%7F;AB12", "", ""},
        {"right-to-left override", "velmora://open?token=" + base64(QStringLiteral("alice") + QChar(0x202e) + "gpj;AB12"), "", ""},
        {"left-to-right embedding", "velmora://open?token=" + base64(QChar(0x202a) + QStringLiteral("alice;AB12")), "", ""},
        {"isolate in the code", "velmora://open?token=" + base64(QStringLiteral("alice;AB") + QChar(0x2067) + "12"), "", ""},
        {"pop isolate", "velmora://open?token=%E2%81%A9alice;AB12", "", ""},
        {"plain token, not UTF-8", "velmora://open?token=%FF%FE;AB12", "", ""},
        {"plain token, cut UTF-8", "velmora://open?token=%E5%BC;AB12", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SystemCacheTools::removeAllCacheInUserDefault();
        urls.clear();
        handler.handleURLText(c.url);
        EXPECT_EQ(stored("velmora_phone"), c.phone);
        EXPECT_EQ(stored("velmora_yqm"), c.code);
        EXPECT_FALSE(SystemCacheTools::getUserDefaultInforByKey("velmora_phone").isValid() && c.phone.isEmpty())
            << "nothing at all is stored for a refused token";
        EXPECT_EQ(urls.size(), 1);
    }
}

TEST_F(UrlSchemeTest, TheLoginPageShowsWhatALinkStored)
{
    handler.handleURLText("velmora://open?token=" + base64("张三;AB12"));
    // A refused link keeps what an earlier one stored.
    handler.handleURLText("velmora://open?token=" + base64(QStringLiteral("李") + QChar(0x202e) + "四;CD34"));
    LoginViewController page;
    EXPECT_EQ(page.phoneText()->text(), "张三");
    EXPECT_EQ(page.yqmText()->text(), "AB12");
    EXPECT_TRUE(page.autoTjMicVolumnBtn()->isChecked());
}

TEST_F(UrlSchemeTest, SecondUrlOfAListWins)
{
    handler.handleURLs({QUrl("velmora://open?token=" + base64("first;111")),
                        QUrl("velmora://open?token=" + base64("second;222"))});
    EXPECT_EQ(stored("velmora_phone"), "second");
    EXPECT_EQ(stored("velmora_yqm"), "222");
    EXPECT_EQ(urls.size(), 2);
}

TEST_F(UrlSchemeTest, SecondLaunchHandsItsUrlToTheRunningClient)
{
    const QString name = "velmora-test-" + QUuid::createUuid().toString(QUuid::Id128);
    platform::SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QStringList got;
    QObject::connect(&running, &platform::SingleInstance::urlsReceived, [&](const QStringList& l) { got = l; });

    const QString url = "velmora://open?token=" + base64("王五;C3");
    platform::SingleInstance second(name);
    // The second launch connects from a worker so the running side's loop can accept it here.
    auto sent = platform::SingleInstance::HandOff::NoRunningClient;
    std::atomic<bool> answered{false};
    std::thread sender([&] {
        sent = second.sendToRunning({url});
        answered = true;
    });
    // The running side answers after taking the URLs: its loop runs until the sender has the answer.
    const bool done = test::waitUntil([&] { return answered.load(); });
    sender.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(sent, platform::SingleInstance::HandOff::Taken);
    ASSERT_EQ(got, QStringList{url});
    handler.handleURLText(got.first());
    EXPECT_EQ(stored("velmora_phone"), "王五");

    platform::SingleInstance third(name);
    EXPECT_FALSE(third.listen()) << "only one client may listen";
}

}  // namespace
