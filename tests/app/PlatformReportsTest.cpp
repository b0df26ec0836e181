/*
 * Tests the UtilTools report calls against a loopback gateway. Event reports are POSTed with only
 * the non-empty remarks and a short t/sign query. Behaviour logs always carry four body keys and
 * an apptype query. Event names are looked up by type, and peer messages are posted as
 * notifications.
 */
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "util/UtilTools.h"

#include "GatewayFixture.h"
#include "common/WaitUntil.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

class PlatformReportsTest : public test::GatewayFixture {
protected:
    void SetUp() override
    {
        GatewayFixture::SetUp();
        server.replyJson("/api/event/msgEvent", R"({"code":200})");
        server.replyJson("/examinee/web/examinee/log", R"({"code":200})");
    }
    QJsonObject bodyOf(const QString& path)
    {
        // Uses EXPECT because the helper returns a value; when nothing arrives it returns an empty
        // object, so the caller's comparisons fail with a readable difference.
        EXPECT_TRUE(test::waitUntil([&] { return !server.requests(path).isEmpty(); }));
        return server.requests(path).isEmpty() ? QJsonObject()
                                               : QJsonDocument::fromJson(server.requests(path).last().body).object();
    }

};

TEST_F(PlatformReportsTest, EventReportCarriesOnlyGivenRemarksAndTheShortSignature)
{
    struct Case {
        QString remark1, remark2;
        QStringList keys;
    };
    // Empty remarks are left out: with only remark1 set the keys lack remark2, and with neither
    // set both are missing.
    const Case cases[] = {
        {"扬声器-检测成功(软件检测)", "", {"event", "event_type", "examId", "remark1", "type"}},
        {"", "", {"event", "event_type", "examId", "type"}},
        {"a", "b", {"event", "event_type", "examId", "remark1", "remark2", "type"}},
    };
    for (const Case& c : cases) {
        const auto before = server.requests("/api/event/msgEvent").size();
        UtilTools::settingEventMessage("onsound", "77", "1", "12", c.remark1, c.remark2);
        ASSERT_TRUE(test::waitUntil([&] { return server.requests("/api/event/msgEvent").size() > before; }));
        const auto request = server.requests("/api/event/msgEvent").last();
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QStringList keys = body.keys();
        // Sorted so the keys compare equal to the alphabetical lists in the cases.
        keys.sort();
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(request.method, "POST");
        const QString t = request.query.queryItemValue("t");
        // Recomputes sign from the request's own t, as the hex MD5 of the fixed prefix followed by
        // t.
        EXPECT_EQ(request.query.queryItemValue("sign"),
                  QCryptographicHash::hash(("testslt" + t).toUtf8(), QCryptographicHash::Md5).toHex());
        EXPECT_FALSE(request.query.hasQueryItem("v")) << "the short form carries t and sign only";
    }
}

TEST_F(PlatformReportsTest, BehaviourLogAlwaysCarriesItsFourKeys)
{
    UtilTools::log4j("", "client_env_check", "0", "跳过扬声器检测");
    const QJsonObject body = bodyOf("/examinee/web/examinee/log");
    // All four keys are present even though examType is empty, unlike the event report's remarks.
    EXPECT_EQ(body, (QJsonObject{{"examType", ""}, {"behavior", "client_env_check"}, {"status", "0"},
                                 {"desc", "跳过扬声器检测"}}));
    const auto query = server.requests("/examinee/web/examinee/log").last().query;
    EXPECT_EQ(query.queryItemValue("apptype"), "velmora_mac");
    EXPECT_TRUE(query.hasQueryItem("sign"));
}

TEST(PlatformReportsNames, EventNamesAndChannelMessages)
{
    EXPECT_EQ(UtilTools::getValueByType("rtm_login_ok"), "rtm登录成功");
    // An unknown type gives an empty string rather than an error.
    EXPECT_EQ(UtilTools::getValueByType("unknown"), "");

    QVariantMap peer;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        "sendP2PMessageNoti", [&](const Notification& n) { peer = n.userInfo; });
    // The remark argument is empty and the key is "k1"; the key must appear both at the top level
    // and inside playload.
    UtilTools::sendPeerEventMessage("f", "t", "r", "fid", "face_ok", "名字", "", "k1");
    EXPECT_EQ(peer.value("key").toString(), "k1");
    const QVariantMap playload = peer.value("playload").toMap();
    EXPECT_EQ(playload.value("key").toString(), "k1");
    EXPECT_EQ(playload.value("event").toString(), "face_ok");
    EXPECT_FALSE(playload.contains("remark")) << "an empty remark is left out";
}

}  // namespace
