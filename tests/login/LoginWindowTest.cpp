/*
 * Drives LoginWindowController end to end against the fixture's loopback server. The window opens
 * on a check page, moves to the login page, logs in, stores the session and hands the exam to
 * FakeHandOff. The fixture gives the controller a factory that records the delegate it receives
 * and returns a plain QLabel as the check page, so tests can press that page's ok through the
 * delegate. Further tests cover the upgrade sheet raised by a "Notification_uploadApp" post, the
 * code prompt, and which nums send to the download page. The last tests cover the custom service
 * post and how downloadPageUrl forms its URL.
 */
#include "LoginTestSupport.h"

#include "login/LoginViewController.h"
#include "login/LoginWindowController.h"
#include "platform/browser/FakeUrlOpener.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/prompts/PopViewController.h"
#include "widgets/prompts/PopWindowController.h"
#include "widgets/prompts/UpgradeViewController.h"
#include "widgets/prompts/UpgradeWindowController.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::kExamInfoPath;
using test::kExamOk;
using test::kLoginOk;
using test::kLoginPath;
using test::waitUntil;

// The login window over a stand-in check page.
class LoginWindowTest : public test::LoginGatewayFixture {
protected:
    void SetUp() override
    {
        LoginGatewayFixture::SetUp();
        // The factory receives the controller itself as delegate, which the first test asserts.
        controller = std::make_unique<LoginWindowController>(handOff, browser, [this](CheckViewControllerDelegate* d) {
            checkDelegate = d;
            return new QLabel(QStringLiteral("check page"));
        });
        controller->showWindow();
    }
    void TearDown() override
    {
        // The controller is destroyed first, then posted deferred deletes are flushed. Widgets it
        // scheduled with deleteLater are therefore gone before the fixture's store and server are
        // torn down.
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LoginGatewayFixture::TearDown();
    }

    // This is null while the check page is shown, because the cast fails on the QLabel.
    LoginViewController* loginPage() const { return qobject_cast<LoginViewController*>(controller->contentView()); }

    test::FakeHandOff handOff;
    platform::FakeUrlOpener browser;
    CheckViewControllerDelegate* checkDelegate = nullptr;
    std::unique_ptr<LoginWindowController> controller;
};

TEST_F(LoginWindowTest, OpensOnTheCheckPageAndJoinLeadsToTheLoginPage)
{
    QWidget* window = controller->window();
    EXPECT_EQ(window->size(), QSize(750, 525));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // The window starts on the check page. Its delegate's okClick replaces the content with the
    // login page.
    ASSERT_EQ(checkDelegate, controller.get());
    EXPECT_NE(qobject_cast<QLabel*>(controller->contentView()), nullptr);

    checkDelegate->okClick();
    EXPECT_NE(loginPage(), nullptr);
}

TEST_F(LoginWindowTest, SuccessStoresTheSessionAndHandsTheExamOverHidingTheWindow)
{
    // user_id and role are seeded so that the test can show a successful login clears them.
    SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("7"), QStringLiteral("user_id"));
    SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("2"), QStringLiteral("role"));
    server.replyJson(kLoginPath, kLoginOk);
    server.replyJson(kExamInfoPath, kExamOk);
    controller->okClick();
    LoginViewController* page = loginPage();
    ASSERT_NE(page, nullptr);

    // Spaces are typed around both values. The request body and the stored entries below must hold
    // the trimmed texts.
    test::typeInto(page->phoneText(), QStringLiteral("  alice "));
    test::typeInto(page->yqmText(), QStringLiteral(" ABC123  "));
    // Ticking the box makes the login remember the name and code in velmora_phone and velmora_yqm.
    page->autoTjMicVolumnBtn()->setChecked(true);
    ASSERT_TRUE(page->loginBtn()->buttonEnabled());
    test::clickCentre(page->loginBtn());
    // The hand-off happens only after both the login and the exam info replies, so waiting on it
    // covers the whole chain.
    ASSERT_TRUE(waitUntil([&] { return handOff.exams.size() == 1; }));

    const auto logins = server.requests(kLoginPath);
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].method, QStringLiteral("POST"));
    EXPECT_EQ(logins[0].query.queryItemValue(QStringLiteral("clienttype")), QStringLiteral("mac"));
    // Only the presence of t and sign is checked, because their values depend on the time.
    EXPECT_FALSE(logins[0].query.queryItemValue(QStringLiteral("t")).isEmpty());
    EXPECT_TRUE(logins[0].query.hasQueryItem(QStringLiteral("sign")));
    EXPECT_EQ(test::bodyOf(logins[0]),
              (QJsonObject{{QStringLiteral("invitation_code"), QStringLiteral("ABC123")},
                           {QStringLiteral("login_name"), QStringLiteral("alice")}}));
    const auto exams = server.requests(kExamInfoPath);
    ASSERT_EQ(exams.size(), 1);
    // The exam info request carries tok-9, taken from the login reply, in its logintoken header.
    EXPECT_EQ(exams[0].header("logintoken"), "tok-9") << "the exam description is asked with the new session";

    // After login the store holds the kLoginOk fields and the reply's phone in velmora_phone2. It
    // also holds the trimmed typed name in velmora_phone3, the remembered pair, and empty user_id
    // and role.
    const struct {
        const char* key;
        QString value;
    } expected[] = {
        {"logintoken", QStringLiteral("tok-9")},     {"identityNum", QStringLiteral("110101")},
        {"roomId", QStringLiteral("room-7")},        {"userName", QStringLiteral("张三")},
        {"velmora_phone2", QStringLiteral("13800000000")}, {"velmora_phone3", QStringLiteral("alice")},
        {"velmora_phone", QStringLiteral("alice")},  {"velmora_yqm", QStringLiteral("ABC123")},
        {"user_id", QString()},                      {"role", QString()},
    };
    for (const auto& e : expected)
        EXPECT_EQ(stored(e.key), e.value) << e.key;
    // stored() reads through SystemCacheTools and returns tok-9, so the raw file is opened to
    // check its bytes separately.
    QFile store(SystemCacheTools::storePath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_FALSE(store.readAll().contains("tok-9")) << "the login token stays in memory";
    EXPECT_EQ(refreshPosts, 1);

    EXPECT_EQ(handOff.exams[0]->watermarkContent, QStringLiteral("张三 110101"));
    // The page and the hand-off share the same model pointer.
    EXPECT_EQ(page->examModel(), handOff.exams[0]);
    QPointer<QWidget> window = controller->window();
    // The QPointer would turn null if the window were deleted, so a non-null pointer that is not
    // visible shows it was only hidden.
    ASSERT_FALSE(window.isNull()) << "hidden, not closed";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(loginPage(), page);
}

TEST_F(LoginWindowTest, RepeatedPressesDuringALoginSendOneRequest)
{
    server.replyJson(kLoginPath, kLoginOk);
    server.replyJson(kExamInfoPath, kExamOk);
    controller->okClick();
    LoginViewController* page = loginPage();
    test::typeInto(page->phoneText(), QStringLiteral("alice"));
    test::typeInto(page->yqmText(), QStringLiteral("C1"));

    // Three clicks and a Return arrive before any reply is handled. Only the first may start a
    // login; the rest find one already running.
    test::clickCentre(page->loginBtn());
    test::clickCentre(page->loginBtn());
    test::pressKey(page->yqmText(), Qt::Key_Return);
    test::clickCentre(page->loginBtn());
    ASSERT_TRUE(waitUntil([&] { return handOff.exams.size() == 1; }));
    // The extra 100 ms lets any duplicate request arrive before the counts are taken.
    test::settleNetwork();

    EXPECT_EQ(server.requests(kLoginPath).size(), 1);
    EXPECT_EQ(server.requests(kExamInfoPath).size(), 1);
    EXPECT_EQ(handOff.exams.size(), 1u);
    EXPECT_EQ(refreshPosts, 1);
}

TEST_F(LoginWindowTest, UpgradeSheetOpensOverThePageAndItsOkSendsToTheDownloadPage)
{
    struct Case {
        const char* what;
        QVariant force;
        bool cancelEnabled;
    };
    // force arrives as a number or as text. A value of 1 in either form makes the sheet compulsory
    // with cancel disabled, and 0 leaves it optional.
    const Case cases[] = {
        {"compulsory", 1, false},
        {"compulsory as text", QStringLiteral("1"), false},
        {"optional", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        browser.opened.clear();
        // The window is shown again on each pass because an earlier pass's ok hid it.
        controller->showWindow();
        QWidget* page = controller->contentView();
        NotificationCenter::defaultCenter().post(
            QStringLiteral("Notification_uploadApp"),
            QVariantMap{{QStringLiteral("upgradeDesc"), QStringLiteral("新版本\\n修复问题")},
                        {QStringLiteral("force"), c.force},
                        {QStringLiteral("upgrade"), 1}});

        QPointer<UpgradeWindowController> sheet = controller->upgradeSheet();
        ASSERT_FALSE(sheet.isNull());
        // The controller keeps the posted map as its model, so force keeps its original type.
        EXPECT_EQ(controller->model().value(QStringLiteral("force")), c.force);
        QWidget* sheetWindow = sheet->window();
        EXPECT_TRUE(sheetWindow->isVisible());
        // The sheet window is transient for the login window, which keeps it attached above the
        // page.
        EXPECT_EQ(sheetWindow->windowHandle()->transientParent(), controller->window()->windowHandle());
        EXPECT_EQ(controller->contentView(), page) << "the page stays underneath";
        EXPECT_EQ(sheet->vc()->cancelBtn()->buttonEnabled(), c.cancelEnabled);

        // Cancel only takes an optional sheet away.
        test::clickCentre(sheet->vc()->cancelBtn());
        // The wait result is ignored. For a compulsory sheet it times out after 200 ms and the
        // sheet must still be there.
        waitUntil([&] { return sheet.isNull(); }, std::chrono::milliseconds(200));
        EXPECT_EQ(sheet.isNull(), c.cancelEnabled);
        EXPECT_TRUE(browser.opened.isEmpty());
        EXPECT_TRUE(controller->window()->isVisible());
        if (sheet.isNull())
            continue;

        // Only compulsory rows reach this point, because cancel closed the optional sheet. Ok
        // opens the download page built from the fixture's download host.
        test::clickCentre(sheet->vc()->okBtn());
        ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
        EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://dl.example/guid/download.html"))});
        EXPECT_FALSE(controller->window()->isVisible()) << "hidden, and the client keeps running";
    }
}

TEST_F(LoginWindowTest, CodePromptIsTitledByItsCodeAndItsOkOnlyCloses)
{
    // Each row gives a code, its content, the expected title, icon and shown text. Code 1 uses
    // tip_error, 20040 uses tip_warn, and the rest use tips. An unknown code such as 404 gets the
    // default title, and its empty content is replaced by a default message, while 20070 shows
    // empty content as empty.
    const struct {
        qint64 code;
        QString content;
        QString name;
        QString imageName;
        QString shown;
    } cases[] = {
        {1, QStringLiteral("禁止"), QStringLiteral("禁止模拟"), QStringLiteral("tip_error"), QStringLiteral("禁止")},
        {20010, QStringLiteral("a"), QStringLiteral("模拟未开始"), QStringLiteral("tips"), QStringLiteral("a")},
        {20020, QStringLiteral("b"), QStringLiteral("模拟中断"), QStringLiteral("tips"), QStringLiteral("b")},
        {20030, QStringLiteral("c"), QStringLiteral("考试未开始"), QStringLiteral("tips"), QStringLiteral("c")},
        {20040, QStringLiteral("d"), QStringLiteral("您已迟到"), QStringLiteral("tip_warn"), QStringLiteral("d")},
        {20050, QStringLiteral("e"), QStringLiteral("考试结束"), QStringLiteral("tips"), QStringLiteral("e")},
        {20052, QStringLiteral("f"), QStringLiteral("超出模拟次数"), QStringLiteral("tips"), QStringLiteral("f")},
        {20060, QStringLiteral("g"), QStringLiteral("邀请码过期"), QStringLiteral("tips"), QStringLiteral("g")},
        {20070, QString(), QStringLiteral("模拟考试结束"), QStringLiteral("tips"), QString()},
        {404, QStringLiteral("h"), QStringLiteral("提示"), QStringLiteral("tips"), QStringLiteral("h")},
        {404, QString(), QStringLiteral("提示"), QStringLiteral("tips"), QStringLiteral("系统异常")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        controller->openPopController(c.code, c.content);
        QPointer<PopWindowController> sheet = controller->codePrompt();
        ASSERT_FALSE(sheet.isNull());
        // Every code prompt uses the one num kCodePromptNum, which is what keeps its ok from
        // opening the download page.
        EXPECT_EQ(sheet->num(), LoginWindowController::kCodePromptNum);
        EXPECT_TRUE(sheet->window()->isVisible());
        EXPECT_EQ(sheet->window()->windowHandle()->transientParent(), controller->window()->windowHandle());
        PopViewController* view = sheet->vc();
        // The title label puts one space before the name.
        EXPECT_EQ(view->imageNameView()->text(), QStringLiteral(" ") + c.name);
        EXPECT_EQ(view->imageName(), c.imageName);
        EXPECT_EQ(view->contentLabel()->text(), c.shown);
        // The ok button's look at index 0 has the blue background 0x165DFF.
        EXPECT_EQ(view->okBtn()->look(0).backgroundColor, QColor(0x16, 0x5D, 0xFF));

        test::clickCentre(view->okBtn());
        ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
        EXPECT_TRUE(browser.opened.isEmpty()) << "num 20 is not the upgrade";
        EXPECT_TRUE(controller->window()->isVisible());
    }
}

TEST_F(LoginWindowTest, OkOfAnyOtherNumSendsToTheDownloadPage)
{
    const struct {
        qint64 num;
        bool sendsToDownload;
    } cases[] = {{LoginWindowController::kUpgradeNum, true}, {LoginWindowController::kCodePromptNum, false}, {7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.num);
        browser.opened.clear();
        // The window is shown again each row because a row that sends to the download page hides
        // it.
        controller->showWindow();
        controller->popWindowOkBtnClick(c.num);
        EXPECT_EQ(browser.opened.size(), c.sendsToDownload ? 1 : 0);
        EXPECT_EQ(controller->window()->isVisible(), !c.sendsToDownload);
    }
}

TEST_F(LoginWindowTest, CustomServiceHandsItsObjectOn)
{
    QVariant received;
    int posts = 0;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("open_custom_server_page"), [&](const Notification& n) {
            ++posts;
            received = n.object;
        });
    // The argument is posted as the notification's object, exactly once per call.
    controller->openCustomService(QStringLiteral("page-3"));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(received, QVariant(QStringLiteral("page-3")));
}

TEST(LoginDownloadPage, AlwaysHttpsOnTheConfiguredHost)
{
    const struct {
        QString host;
        QString url;
    } cases[] = {
        {QStringLiteral("https://dl.example"), QStringLiteral("https://dl.example/guid/download.html")},
        {QStringLiteral("https://dl.example/"), QStringLiteral("https://dl.example/guid/download.html")},
        {QStringLiteral("dl.example:8443"), QStringLiteral("https://dl.example:8443/guid/download.html")},
        {QStringLiteral("http://dl.example"), QStringLiteral("https://dl.example/guid/download.html")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginWindowController::downloadPageUrl(c.host).toString(), c.url) << c.host.toStdString();
}

}  // namespace
}  // namespace velmora
