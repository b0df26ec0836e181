/*
 * Exercises the login page on its own, on top of the shared gateway fixture. The tests cover
 * prefilling from the "velmora_phone" and "velmora_yqm" store entries, and how edits switch the
 * boxes' filled look and enable the login button. They also check which keys the name field
 * swallows and what a grab of the page shows. Each test builds a fresh LoginViewController after
 * the fixture has pointed the session store at a temporary file.
 */
#include "LoginTestSupport.h"

#include "login/LoginFieldBox.h"
#include "login/LoginViewController.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::kExamInfoPath;
using test::kExamOk;
using test::kLoginOk;
using test::kLoginPath;
using test::waitUntil;

using LoginPageTest = test::LoginGatewayFixture;

TEST_F(LoginPageTest, PrefillsFromTheRememberedEntries)
{
    // Each row stores a name and code pair and says whether the page should come up filled. A
    // QVariant() code stands for no stored value, and an empty name is treated the same way.
    const struct {
        const char* what;
        QVariant name;
        QVariant code;
        bool filled;
    } cases[] = {
        {"both stored", QStringLiteral("alice"), QStringLiteral("ABC123"), true},
        {"code missing", QStringLiteral("alice"), QVariant(), false},
        {"name empty", QString(""), QStringLiteral("ABC123"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys are rewritten on every pass, so a row never sees the previous row's values.
        // The page is created after these writes because it reads them while it is being built.
        SystemCacheTools::saveUserDefaultInforByValue(c.name, QStringLiteral("velmora_phone"));
        SystemCacheTools::saveUserDefaultInforByValue(c.code, QStringLiteral("velmora_yqm"));
        LoginViewController page;
        EXPECT_EQ(page.phoneText()->text(), c.filled ? QStringLiteral("alice") : QString());
        EXPECT_EQ(page.yqmText()->text(), c.filled ? QStringLiteral("ABC123") : QString());
        // The box is ticked and the button enabled only when both entries came back. The "code
        // missing" row leaves the name field empty too, not just the code.
        EXPECT_EQ(page.autoTjMicVolumnBtn()->isChecked(), c.filled);
        EXPECT_EQ(page.loginBtn()->buttonEnabled(), c.filled);
        EXPECT_FALSE(page.phoneView()->isFilled()) << "the boxes keep the empty look until an edit";
        EXPECT_EQ(page.flow().loginCount(), 1);
    }
}

TEST_F(LoginPageTest, EditsSetTheLooksAndTheButtonFollowsTheUntrimmedTexts)
{
    LoginViewController page;
    // Two spaces are enough to switch the name box to its filled look. The untouched code box
    // keeps the empty look.
    test::typeInto(page.phoneText(), QStringLiteral("  "));
    EXPECT_TRUE(page.phoneView()->isFilled());
    EXPECT_FALSE(page.yqmView()->isFilled());
    EXPECT_FALSE(page.loginBtn()->buttonEnabled());
    // With a name of only spaces and a one-letter code, the button is enabled, because the button
    // check looks at the raw texts.
    test::typeInto(page.yqmText(), QStringLiteral("C"));
    EXPECT_TRUE(page.loginBtn()->buttonEnabled()) << "spaces count for the button";

    // ...but not for the login.
    test::pressKey(page.yqmText(), Qt::Key_Return);
    // Return in the code field attempts the login, which trims the name first. "  " becomes empty,
    // so the only thing recorded is the empty-name toast.
    EXPECT_EQ(toaster.lines(), QStringList{QStringLiteral("用户名不能为空！")});

    // Backspace removes the only character "C", so the code box returns to the empty look and the
    // button disables again.
    test::pressKey(page.yqmText(), Qt::Key_Backspace);
    EXPECT_FALSE(page.yqmView()->isFilled());
    EXPECT_FALSE(page.loginBtn()->buttonEnabled());
}

TEST_F(LoginPageTest, ReturnLogsInAndCaretKeysDoNothing)
{
    // Both replies are queued before the page exists. The login and the exam info request that
    // follows it are then both answered by the loopback server.
    server.replyJson(kLoginPath, kLoginOk);
    server.replyJson(kExamInfoPath, kExamOk);
    LoginViewController page;
    test::typeInto(page.phoneText(), QStringLiteral("alice"));
    test::typeInto(page.yqmText(), QStringLiteral("C1"));

    // After "alice" is typed the caret is at 5. Left, Home and Up are swallowed by the page, so it
    // stays there.
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_Up}) {
        test::pressKey(page.phoneText(), key);
        EXPECT_EQ(page.phoneText()->cursorPosition(), 5) << key;
    }
    test::pressKey(page.phoneText(), Qt::Key_Backspace);
    EXPECT_EQ(page.phoneText()->text(), QStringLiteral("alic")) << "deleting is left to the field";
    // The deleted "e" is typed back so that the login body still carries "alice".
    test::typeInto(page.phoneText(), QStringLiteral("e"));

    test::pressKey(page.phoneText(), Qt::Key_Return);
    // examModel becomes non-null only once the exam info reply has been read, so this wait covers
    // both requests.
    ASSERT_TRUE(waitUntil([&] { return page.examModel() != nullptr; }));
    EXPECT_EQ(server.requests(kLoginPath).size(), 1);
    EXPECT_EQ(test::bodyOf(server.requests(kLoginPath).first()).value(QStringLiteral("login_name")),
              QStringLiteral("alice"));
    EXPECT_TRUE(page.autoTjMicVolumnBtn()->isChecked() == false);
    EXPECT_TRUE(stored("velmora_phone").isEmpty()) << "an unticked box remembers nothing";
}

TEST_F(LoginPageTest, Screenshot)
{
    // The default font is applied before the page is built, so the grabbed layout uses it.
    ui::applyDefaultFont(*qApp);
    LoginViewController page;
    test::typeInto(page.phoneText(), QStringLiteral("张三"));
    page.autoTjMicVolumnBtn()->setChecked(true);
    const QImage shot = page.grab().toImage();
    // The image is saved before any pixel check, and the save is asserted, so the file exists even
    // when a later check fails.
    ASSERT_TRUE(shot.save(test::screenshotPath(QStringLiteral("login_page.png"))));
    // 750×525 is also the window size checked in the window tests.
    EXPECT_EQ(shot.size(), QSize(750, 525));
    // The filled box's blue border on its top edge, and the empty box's faint grey inside.
    const QRect filled = page.phoneView()->geometry();
    // The name box is filled by the typed "张三", so a pixel on its top edge at the horizontal
    // centre shows the blue border.
    EXPECT_EQ(shot.pixelColor(filled.center().x(), filled.top()).rgb(), QColor(22, 93, 255).rgb());
    const QRect empty = page.yqmView()->geometry();
    // This point is 4 pixels in from the left edge at mid-height, so it lies inside the border of
    // the empty code box.
    EXPECT_EQ(shot.pixelColor(empty.left() + 4, empty.center().y()).rgb(), QColor(242, 242, 242).rgb());
}

}  // namespace
}  // namespace velmora
