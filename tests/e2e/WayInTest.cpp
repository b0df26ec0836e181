// The way in, end to end on a real X server: the client composed as at launch, talking to the
// local stand-in over loopback, from the environment check to the exam hand-over.

#include "WayInFixture.h"

namespace velmora::e2e {
namespace {

TEST_F(WayInTest, CleanMachineLogsInAndHandsTheExamOver)
{
    launchClient();
    QPointer<QWidget> window = login->window();
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10s))
        << "the login window never appeared on the X server";
    EXPECT_EQ(kiosk.applyCount, 1);

    // The check page: every row checked, nothing found, the join button enabled.
    auto* check = qobject_cast<CheckViewController*>(login->contentView());
    ASSERT_NE(check, nullptr) << "the window opens on the environment check";
    QPointer<ThreeStateButton> join = check->joinedBtn();
    const bool settled = waitUntil(
        [&] { return join->buttonEnabled() || check->closedBtn()->isVisible() || !alerts.isEmpty(); }, 30s);
    ASSERT_TRUE(settled) << "the check never finished; rows: " << rowsOf(*check).toStdString() << "\n"
                         << diagnostics();
    const bool passed = join->buttonEnabled() && join->isVisible();
    if (!passed)
        saveWindow(window, QStringLiteral("1_check_failed"));
    ASSERT_TRUE(passed)
        << "the check did not pass; found: [" << check->errorArray().join(QStringLiteral(", ")).toStdString()
        << "], summary: \"" << check->summaryText().toStdString() << "\", rows: " << rowsOf(*check).toStdString()
        << "\n"
        << diagnostics();
    ASSERT_EQ(check->listArray().size(), 5) << "one forbidden program and the four local items";
    for (const CheckView* row : check->listArray())
        EXPECT_EQ(row->iconName(), QStringLiteral("Success")) << row->text().toStdString();
    saveWindow(window, QStringLiteral("1_check_passed"));

    // Join: the check page gives way to the login page in the same window.
    click(join);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginViewController*>(login->contentView()) != nullptr; }))
        << "the join button did not lead to the login page";
    // Released with deleteLater, so on a later loop turn.
    EXPECT_TRUE(waitUntil([&] { return join.isNull(); })) << "the check page is released";
    auto* page = qobject_cast<LoginViewController*>(login->contentView());
    const standin::Scenario& scenario = server->scenario();
    type(page->phoneText(), scenario.loginName);
    type(page->yqmText(), scenario.invitationCode);
    EXPECT_EQ(page->phoneText()->text(), scenario.loginName);
    EXPECT_EQ(page->yqmText()->text(), scenario.invitationCode);
    ASSERT_TRUE(page->loginBtn()->buttonEnabled()) << "both fields are filled";
    saveWindow(window, QStringLiteral("2_login_filled"));

    // Login: the stand-in accepts, the exam description follows, the exam is handed over.
    click(page->loginBtn());
    ASSERT_TRUE(waitUntil([&] { return !handOff.exams.empty(); }, 20s)) << "no hand-over\n" << diagnostics();
    QCoreApplication::processEvents();
    ASSERT_EQ(handOff.exams.size(), 1u);
    const std::shared_ptr<ExamBaseModel> exam = handOff.exams.front();
    ASSERT_NE(exam, nullptr);
    ASSERT_NE(exam->examInfoModel, nullptr);
    EXPECT_EQ(exam->examInfoModel->exam_id, QStringLiteral("1001"));
    ASSERT_EQ(exam->papersModel.size(), 2);
    EXPECT_EQ(exam->papersModel[0]->paperId, QStringLiteral("2001"));
    EXPECT_EQ(exam->papersModel[1]->paperId, QStringLiteral("2002"));
    EXPECT_EQ(exam->watermarkContent, QStringLiteral("张三 10001"));
    EXPECT_EQ(page->examModel(), exam);

    ASSERT_FALSE(window.isNull()) << "the login window is hidden, not closed";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(login->contentView(), page);
    EXPECT_EQ(exits, 0) << "the client keeps running after the hand-over";
    EXPECT_TRUE(alerts.isEmpty()) << diagnostics();
    EXPECT_TRUE(toasts.lines().isEmpty()) << diagnostics();
    saveScreen(QStringLiteral("3_after_handover"));

    // The run's secrets stay out of the logs.
    const QString token = SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("logintoken")).toString();
    ASSERT_FALSE(token.isEmpty()) << "the session holds the login token";
    const QByteArray logs = logText();
    EXPECT_FALSE(logs.isEmpty()) << "the client logs into the private data folder";
    EXPECT_FALSE(logs.contains(kSalt.toUtf8()));
    EXPECT_FALSE(logs.contains(token.toUtf8()));
}

}  // namespace
}  // namespace velmora::e2e
