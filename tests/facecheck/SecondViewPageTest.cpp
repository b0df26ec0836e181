/*
 * Tests the page that pairs a second camera: it fetches a pairing code, shows it as a 288×288 QR
 * image and refreshes it on a timer, and it reacts to presence and command messages from the
 * phone. A separate test covers the download panel. The fixture answers the page's requests
 * through FakeGateway and calls settle() after each answer so the page reacts before the next
 * expectation. Time only moves through VirtualTime. Messages reach the page as posts on the
 * default NotificationCenter.
 */
#include "FaceCheckTestSupport.h"

#include "login/DownloadViewController.h"
#include "login/SettingSecondPerspectiveViewController.h"
#include "models/RTMModel.h"

#include <QLabel>

using namespace velmora;
using namespace velmora::test;

namespace {

// Every pairing fetch goes to this path, so tests count, answer or fail the requests queued on it.
const QString kPairing = QStringLiteral("examinee/2view/authurl");

// Counts nextIntoThreePage calls and keeps each code passed to forEwmImageUrl, so a test can check
// each fetched code is reported and that the page moves on at most once.
class RecordingContainer final : public SettingSecondPerspectiveViewControllerDelegate {
public:
    void nextIntoThreePage() override { ++next; }
    void forEwmImageUrl(const QString& code) override { codes << code; }
    int next = 0;
    QStringList codes;
};

QJsonObject pairingReply(const QString& code, const QJsonObject& more = {})
{
    QJsonObject data = more;
    // Inserted after copying `more`, so this code replaces any "code" key that `more` carries.
    data.insert("code", code);
    return ok(data);
}

class SecondViewPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        gateway.afterAnswer = [] { settle(); };
        // Presence tests compare each message's senderId with this id.
        login->secondId = "phone-7";
        // Keeps the userInfo of each "openChuangkou" post; m_chuangkou holds the token for the
        // fixture's whole life.
        m_chuangkou = NotificationCenter::defaultCenter().addObserver(
            "openChuangkou", [this](const Notification& n) { opened << n.userInfo; });
    }
    SettingSecondPerspectiveViewController* open()
    {
        auto paper = std::make_shared<ExamBasePapersModel>();
        paper->type = "1";
        // Replaces any earlier page, which ends that page's timers; the paper type "1" is what the
        // first test expects as the examType query item.
        page = std::make_unique<SettingSecondPerspectiveViewController>();
        page->setDelegate(&container);
        page->setPaperModel(paper);
        page->show();
        settle();
        return page.get();
    }
    void presence(const QString& method, const QString& senderId, const QVariant& role, const QString& cmd = {})
    {
        QVariantMap message{{"method", method}, {"senderId", senderId}, {"senderRole", role}};
        // The command is nested under "playload" only when given. role is a QVariant, so tests can
        // send either "1" or 1.
        if (!cmd.isEmpty())
            message.insert("playload", QVariantMap{{"cmd", cmd}});
        NotificationCenter::defaultCenter().post("user_recevied_message2view", QVariant::fromValue(login), message);
        settle();
    }
    bool connectedLook() const
    {
        return page->view2Success()->isVisibleTo(page.get()) && page->tipSuccessView()->isVisibleTo(page.get())
               && !page->view3Success()->isVisibleTo(page.get()) && page->nextBtn()->buttonEnabled();
    }
    bool notConnectedLook() const
    {
        return !page->view2Success()->isVisibleTo(page.get()) && !page->tipSuccessView()->isVisibleTo(page.get())
               && page->view3Success()->isVisibleTo(page.get()) && !page->nextBtn()->buttonEnabled();
    }

    VirtualTime time;
    RecordingToaster toaster;
    FakeGateway gateway;
    SignedGateway signedGateway{SignedGateway::config(QStringLiteral("https://gw.test/"), QStringLiteral("pepper")),
                                &gateway};
    RecordingContainer container;
    std::shared_ptr<RTMModel> login = std::make_shared<RTMModel>();
    // Declared after container, so it is destroyed first while its delegate is still alive.
    std::unique_ptr<SettingSecondPerspectiveViewController> page;
    QList<QVariantMap> opened;

private:
    ObserverToken m_chuangkou;
};

TEST_F(SecondViewPage, PairingCodeBecomesAQrCodeAndIsFetchedAgainEvery240sWhileThePageLives)
{
    open();
    const auto first = gateway.sentTo(kPairing);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.first().query().queryItemValue("examType"), "1");
    ASSERT_TRUE(gateway.answer(kPairing, pairingReply("665544", {{"anroidurl", "https://a.test/app.apk"}})));
    EXPECT_EQ(page->pairingCode(), "665544");
    EXPECT_EQ(container.codes, QStringList{"665544"});
    EXPECT_EQ(page->faceImageView()->pixmap().size(), QSize(288, 288));
    EXPECT_EQ(page->androidUrl(), "https://a.test/app.apk");
    EXPECT_TRUE(page->iosUrl().isEmpty());

    // The first answer came at time 0, so the next fetch falls due at exactly 240 s: none is
    // queued at 239 s and one is queued at 240 s.
    time.scheduler.advance(std::chrono::seconds(239));
    EXPECT_EQ(gateway.pending(kPairing), 0);
    time.scheduler.advance(std::chrono::seconds(1));
    ASSERT_TRUE(gateway.answer(kPairing, pairingReply("112233")));
    EXPECT_EQ(page->pairingCode(), "112233");

    // Destroying the page must stop the refresh timer; afterwards, 600 s later, nothing is queued.
    page.reset();
    time.scheduler.advance(std::chrono::seconds(600));
    EXPECT_EQ(gateway.pending(kPairing), 0) << "the refresh ends with the page";
}

// A refusal stops fetching for good. Failed fetches back off: the first retry comes after 1 s and
// the second after 2 s (none at 1999 ms, one at 2000 ms).
TEST_F(SecondViewPage, RefusalEndsTheChainAndFailuresAreRetriedWithGrowingDelays)
{
    open();
    ASSERT_TRUE(gateway.answer(kPairing, refusal(500, "未开启第二视角")));
    EXPECT_FALSE(page->refreshPending());
    time.scheduler.advance(std::chrono::seconds(600));
    EXPECT_EQ(gateway.pending(kPairing), 0);

    open();
    ASSERT_TRUE(gateway.fail(kPairing));
    time.scheduler.advance(std::chrono::seconds(1));
    ASSERT_TRUE(gateway.fail(kPairing));
    time.scheduler.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(gateway.pending(kPairing), 0);
    time.scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(gateway.pending(kPairing), 1);
    page.reset();
    ASSERT_TRUE(gateway.fail(kPairing));
    time.scheduler.advance(std::chrono::seconds(60));
    EXPECT_EQ(gateway.pending(kPairing), 0) << "the retries end with the page";
}

TEST_F(SecondViewPage, OnlyThePairedPhoneChangesTheLook)
{
    open();
    EXPECT_TRUE(notConnectedLook());
    presence("online", "someone-else", "1");
    // The sender is the paired phone, but role "3" does not change the look.
    presence("online", "phone-7", "3");
    EXPECT_TRUE(notConnectedLook());
    presence("online", "phone-7", "1");
    EXPECT_TRUE(connectedLook());
    presence("offline", "phone-7", 1);
    EXPECT_TRUE(notConnectedLook());

    login->secondId.clear();
    // With no paired id, an empty senderId must not count as a match.
    presence("online", "", "1");
    EXPECT_TRUE(notConnectedLook());
    EXPECT_EQ(container.next, 0);
}

TEST_F(SecondViewPage, SkipGoesOnOnceEvenWithoutAPhone)
{
    open();
    // A command other than "skip2view" does nothing, and the sender need not be the paired phone.
    presence("p2p", "inv-1", "3", "chat");
    EXPECT_EQ(container.next, 0);
    presence("p2p", "inv-1", "3", "skip2view");
    presence("p2p", "inv-1", "3", "skip2view");
    EXPECT_EQ(container.next, 1);
}

TEST_F(SecondViewPage, DownloadAddressesTravelOnlyWhenGiven)
{
    open();
    // The empty anroidurl must not travel; only iosUrl appears in the posted map.
    ASSERT_TRUE(gateway.answer(kPairing, pairingReply("1", {{"iosurl", "https://i.test/app"}, {"anroidurl", ""}})));
    page->openJiankaoApp();
    const QList<QVariantMap> expected{QVariantMap{{"iosUrl", "https://i.test/app"}}};
    EXPECT_EQ(opened, expected);
}

TEST(DownloadPanel, EmptyAddressLeavesItsCodeAsItWas)
{
    DownloadViewController panel;
    EXPECT_EQ(panel.size(), QSize(612, 387));
    // Android address only: its QR is drawn, and the iOS image stays null.
    panel.setEwm("https://a.test/app.apk", "");
    EXPECT_EQ(panel.androidImgView()->pixmap().size(), QSize(288, 288));
    EXPECT_TRUE(panel.iosImgView()->pixmap().isNull());
    const QImage before = panel.androidImgView()->pixmap().toImage();
    // An empty Android address leaves the old Android image pixel for pixel the same.
    panel.setEwm("", "https://i.test/app");
    EXPECT_EQ(panel.androidImgView()->pixmap().toImage(), before);
    EXPECT_FALSE(panel.iosImgView()->pixmap().isNull());

    int closes = 0;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver("user_close_jiankao_tc", [&](const Notification&) { ++closes; });
    panel.closePa();
    EXPECT_EQ(closes, 1);
}

}  // namespace
