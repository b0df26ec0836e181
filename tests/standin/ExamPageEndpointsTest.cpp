#include "ExamCountdown.h"
#include "ExamPageFiles.h"
#include "PaperCountdown.h"
#include "Scenario.h"
#include "StandinPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace velmora::standin {
namespace {

TEST(ExamCountdownTest, CountsDownToThePapersOpening)
{
    // Paper 2003's id is a JSON number, while the lookup passes text.
    const QJsonObject exam{
        {"papers", QJsonArray{QJsonObject{{"paperId", "2001"}},
                              QJsonObject{{"paperId", "2002"}, {"opensAt", 10'000}},
                              QJsonObject{{"paperId", 2003}, {"opensAt", 10'000}}}}};
    struct Row {
        const char* paperId;
        qint64 now;
        int code;
        qint64 countdown;
    };
    // The countdown is opensAt minus now, floored at 0. For example, 10 000 − 4 000 gives 6 000,
    // and 10 000 − 12 000 gives 0.
    const Row rows[] = {
        {"2001", 5'000, 200, 0},      // no opening time: open
        {"2002", 4'000, 200, 6'000},  // opens in 6 s
        {"2002", 12'000, 200, 0},     // opened already: never negative
        {"2003", 9'000, 200, 1'000},  // a numeric id matches its text
        {"9999", 0, 500, 0},
    };
    for (const Row& row : rows) {
        const QJsonObject reply = examCountdownReply(exam, QString::fromLatin1(row.paperId), row.now);
        EXPECT_EQ(reply.value("code").toInt(), row.code) << row.paperId;
        // Only a 200 reply carries data. An unknown paper gets code 500 and a message instead.
        if (row.code == 200) {
            EXPECT_EQ(reply.value("data").toObject().value("countdown").toInteger(), row.countdown) << row.paperId;
        } else {
            EXPECT_EQ(reply.value("msg").toString(), QStringLiteral("试卷不存在"));
        }
    }
}

// The face scenarios are walked to the face page at once: their formal paper is open and its exam
// page opens without a countdown.
TEST(FaceScenariosTest, OpenTheFormalPaperAtOnce)
{
    const QDir scenarios = QFileInfo(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO)).dir();
    for (const char* name : {"face.json", "face-sms.json"}) {
        SCOPED_TRACE(name);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QString error;
        const auto scenario = Scenario::load(scenarios.filePath(QString::fromLatin1(name)), now, &error);
        ASSERT_TRUE(scenario) << error.toStdString();
        // Paper 2001's entry has enable as the string "1" and a countdown of 0, which together
        // mean the paper is open.
        const PaperCountdown entry = PaperCountdown::of(scenario->exam, QStringLiteral("2001"), now);
        ASSERT_TRUE(entry.found);
        EXPECT_EQ(entry.data.value("enable").toString(), QStringLiteral("1"));
        EXPECT_EQ(entry.data.value("countdown").toInteger(), 0);
        const QJsonObject opening = examCountdownReply(scenario->exam, QStringLiteral("2001"), now);
        EXPECT_EQ(opening.value("data").toObject().value("countdown").toInteger(), 0);
    }
}

TEST(ExamPageFilesTest, ServesThePageAndItsScriptOnly)
{
    const auto page = examPageFile(QStringLiteral("client.html"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->body.contains("exam.js"));
    const auto script = examPageFile(QStringLiteral("exam.js"));
    ASSERT_TRUE(script);
    // A served script that lost any of these parts fails with that part named.
    for (const char* part : {"clienPostMessage", "onClientMessage", "CallJsCCmd", "10001", "10005", "20001"})
        EXPECT_TRUE(script->body.contains(part)) << part;
    // A path climbing out of the page folder and an API path are both refused.
    EXPECT_FALSE(examPageFile(QStringLiteral("../client.html")));
    EXPECT_FALSE(examPageFile(QStringLiteral("examinee/web/examinee/login")));
}

}  // namespace
}  // namespace velmora::standin
