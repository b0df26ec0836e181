/*
 * Table-driven checks of the route functions in wizard: startStep, noticeText, afterJoin, faceStep
 * and faceState. Each case builds an ExamBaseModel with the helpers here, calls one function and
 * compares the returned step or text. paper() and examWith() assign a field only when it is given,
 * so an "absent" case leaves it as the model constructs it. A default ExamBaseModel() is used on
 * its own for the case with no exam settings.
 */
#include "login/WizardRoutes.h"
#include "models/ExamBaseModel.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using wizard::AfterJoin;
using wizard::FaceStep;
using wizard::StartStep;

// The notice is assigned only when passed, so paper("0") keeps the model's own notice, unlike
// paper("0", "") which sets an empty one.
std::shared_ptr<ExamBasePapersModel> paper(const char* type, std::optional<QString> notice = std::nullopt)
{
    auto p = std::make_shared<ExamBasePapersModel>();
    p->type = QString::fromLatin1(type);
    if (notice)
        p->notice = *notice;
    return p;
}

// examInfoModel is always created here, so only the two flags vary between cases.
ExamBaseModel examWith(std::optional<QString> firstMonitor, std::optional<QString> enableFace)
{
    ExamBaseModel exam;
    exam.examInfoModel = std::make_shared<ExamBaseInfoModel>();
    if (firstMonitor)
        exam.examInfoModel->firstMonitor = *firstMonitor;
    if (enableFace)
        exam.examInfoModel->enableFace = *enableFace;
    return exam;
}

TEST(WizardRoutes, StartStepFollowsTheDeviceTestAndFaceFlags)
{
    const std::optional<QString> absent;
    const std::optional<QString> on = QStringLiteral("1");
    const std::optional<QString> off = QStringLiteral("0");
    // Only firstMonitor "0" moves the start off Speaker: with enableFace "0" it goes to Notice,
    // with "1" to Camera. Every other pair, including firstMonitor "2" or either flag absent,
    // stays at Speaker.
    struct Case {
        std::optional<QString> firstMonitor;
        std::optional<QString> enableFace;
        StartStep expected;
    } const cases[] = {
        {off, off, StartStep::Notice},       {off, on, StartStep::Camera},      {off, absent, StartStep::Speaker},
        {on, off, StartStep::Speaker},       {on, on, StartStep::Speaker},      {on, absent, StartStep::Speaker},
        {absent, off, StartStep::Speaker},   {absent, on, StartStep::Speaker},  {absent, absent, StartStep::Speaker},
        {QStringLiteral("2"), off, StartStep::Speaker},
    };
    for (const Case& c : cases) {
        // The streamed message names the failing pair, for example "0 / (absent)".
        EXPECT_EQ(wizard::startStep(examWith(c.firstMonitor, c.enableFace)), c.expected)
            << c.firstMonitor.value_or("(absent)").toStdString() << " / " << c.enableFace.value_or("(absent)").toStdString();
    }
    // No exam settings at all: every test is kept.
    EXPECT_EQ(wizard::startStep(ExamBaseModel()), StartStep::Speaker);
}

TEST(WizardRoutes, NoticeIsTheLastFormalPapersNotice)
{
    // The cases show noticeText taking the last non-empty notice among type "0" papers and
    // ignoring type "1" ones. For first, "" and an unset notice the result is "first"; with no
    // formal paper it is empty.
    struct Case {
        const char* name;
        QList<std::shared_ptr<ExamBasePapersModel>> papers;
        QString expected;
    } const cases[] = {
        {"no papers", {}, QString()},
        {"a mock paper's notice is never shown", {paper("1", QStringLiteral("mock"))}, QString()},
        {"the later of two formal notices", {paper("0", QStringLiteral("first")), paper("0", QStringLiteral("second"))},
         QStringLiteral("second")},
        {"an empty later notice keeps the earlier one",
         {paper("0", QStringLiteral("first")), paper("0", QStringLiteral("")), paper("0")}, QStringLiteral("first")},
        {"formal before mock", {paper("0", QStringLiteral("formal")), paper("1", QStringLiteral("mock"))},
         QStringLiteral("formal")},
    };
    for (const Case& c : cases) {
        ExamBaseModel exam;
        exam.papersModel = c.papers;
        EXPECT_EQ(wizard::noticeText(exam), c.expected) << c.name;
    }
}

TEST(WizardRoutes, PledgeAndFaceSteps)
{
    // afterJoin per the table: a type "1" paper always goes to Pledge. A type "0" paper goes to
    // FaceStep when commitment is "1", and otherwise to Pledge only if commitmentContent is
    // non-empty. For example, "0"/"0"/"" gives FaceStep.
    struct PledgeCase {
        const char* type;
        const char* commitment;
        const char* content;
        AfterJoin expected;
    } const pledges[] = {
        {"1", "1", "", AfterJoin::Pledge},  // a mock paper always pledges
        {"1", "0", "<p>x</p>", AfterJoin::Pledge},
        {"0", "1", "<p>x</p>", AfterJoin::FaceStep},
        {"0", "0", "<p>x</p>", AfterJoin::Pledge},
        {"0", "0", "", AfterJoin::FaceStep},
        {"0", "", "<p>x</p>", AfterJoin::Pledge},
    };
    for (const PledgeCase& c : pledges) {
        ExamBaseModel exam = examWith(std::nullopt, std::nullopt);
        // commitment lives on the exam but the pledge text on its examInfoModel, so both are set
        // for each case.
        exam.commitment = QString::fromLatin1(c.commitment);
        exam.examInfoModel->commitmentContent = QString::fromLatin1(c.content);
        EXPECT_EQ(wizard::afterJoin(exam, *paper(c.type)), c.expected) << c.type << '/' << c.commitment << '/' << c.content;
    }

    // faceStep is Face only for enableFace "1" with passFace "0". faceState is "0" only when
    // enableFace and passFace are both "1", and "1" in every other listed case, including empty
    // strings.
    struct FaceCase {
        const char* enableFace;
        const char* passFace;
        FaceStep expected;
        const char* state;
    } const faces[] = {
        {"1", "0", FaceStep::Face, "1"},
        {"1", "1", FaceStep::HandOver, "0"},
        {"0", "0", FaceStep::HandOver, "1"},
        {"", "", FaceStep::HandOver, "1"},
    };
    for (const FaceCase& c : faces) {
        ExamBaseModel exam = examWith(std::nullopt, QString::fromLatin1(c.enableFace));
        exam.examInfoModel->passFace = QString::fromLatin1(c.passFace);
        EXPECT_EQ(wizard::faceStep(exam), c.expected) << c.enableFace << '/' << c.passFace;
        EXPECT_EQ(wizard::faceState(exam), QString::fromLatin1(c.state));
    }
    // An exam without settings skips the face check.
    EXPECT_EQ(wizard::faceStep(ExamBaseModel()), FaceStep::HandOver);
}

}  // namespace
}  // namespace velmora
