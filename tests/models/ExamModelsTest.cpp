/*
 * Checks how ExamBaseModel builds its nested ExamBaseInfoModel and its list of ExamBasePapersModel
 * from an exam reply. One test fills every field from a stored reply file. Parameterized tables
 * show that nested parts are created only from JSON objects, and show how ids, times, minutes and
 * flags are read from mixed value shapes. A further test shows that filling an existing model
 * again replaces its nested parts instead of merging them.
 */
#include "models/ExamBaseModel.h"

#include "ModelJson.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using test::PrintTo;

TEST(ExamBaseModel, FillsEveryFieldFromAnExamInfoReply)
{
    // replyDataOf reads examInfo.json from the test data folder and passes on only its `data`
    // object.
    const auto model = ExamBaseModel::modelWithDict(test::replyDataOf(QStringLiteral("examInfo.json")));

    // Texts and flags at the top of the reply are kept as strings, so "1" and "0" stay text rather
    // than becoming booleans.
    EXPECT_EQ(model->commitment, "1");
    EXPECT_EQ(model->skip2View, "0");
    EXPECT_EQ(model->faceType, "base64");
    EXPECT_EQ(model->watermarkContent, QStringLiteral("张三 1380000"));
    EXPECT_EQ(model->allowLate, "1");
    EXPECT_EQ(model->loginForceSecond, "0");

    ASSERT_TRUE(model->examInfoModel);
    const ExamBaseInfoModel& exam = *model->examInfoModel;
    // The 19-digit exam id must arrive as exact decimal text, which a double cannot carry.
    EXPECT_EQ(exam.exam_id, "1234567890123456789");
    EXPECT_EQ(exam.exam_name, QStringLiteral("2024 春季在线考试"));
    EXPECT_EQ(exam.start_time, "1718000000000");
    EXPECT_EQ(exam.end_time, "1718003600000");
    EXPECT_EQ(exam.mock_start_time, "1717990000000");
    EXPECT_EQ(exam.mock_end_time, "1717993600000");
    // advanceTime and delayTime are whole numbers, while the start and end times stay decimal
    // text.
    EXPECT_EQ(exam.advanceTime, 10);
    EXPECT_EQ(exam.delayTime, 15);
    EXPECT_EQ(exam.answerMode, "2");
    EXPECT_EQ(exam.quitMode, "1");
    EXPECT_EQ(exam.commitmentContent, QStringLiteral("<p>我承诺</p>"));
    EXPECT_EQ(exam.enableCopy, "0");
    EXPECT_EQ(exam.enablePaperWatermark, "1");
    // This watermark differs from the top-level one, so the exam settings and the top of the reply
    // are read as separate sources.
    EXPECT_EQ(exam.watermarkContent, "settings watermark");
    EXPECT_EQ(exam.leaveTime, 30);
    EXPECT_EQ(exam.leaveLimit, 3);
    EXPECT_EQ(exam.enterMaxCount, 5);
    EXPECT_EQ(exam.enableFace, "1");
    EXPECT_EQ(exam.faceFailedProcess, "2");
    EXPECT_EQ(exam.passFace, "0");
    EXPECT_EQ(exam.screenshot, "1");
    EXPECT_EQ(exam.lockScreen, "1");
    EXPECT_EQ(exam.firstMonitor, "1");
    EXPECT_EQ(exam.aiRecognition, "0");
    EXPECT_EQ(exam.secondMonitor, "1");
    EXPECT_EQ(exam.loginForceSecond, "1");
    EXPECT_EQ(exam.enableHelp, "0");
    EXPECT_EQ(exam.enableVideoWatermark, "1");

    // The element that is not an object is skipped; the others keep the reply's order.
    ASSERT_EQ(model->papersModel.size(), 3);
    // The first paper's id keeps all 19 digits. enabled is expected as empty text and countdown as
    // zero.
    const ExamBasePapersModel& formal = *model->papersModel[0];
    EXPECT_EQ(formal.paperId, "9007199254740993123");
    EXPECT_EQ(formal.title, QStringLiteral("正式卷"));
    EXPECT_EQ(formal.type, "0");
    EXPECT_EQ(formal.desc, "d1");
    EXPECT_EQ(formal.notice, QStringLiteral("<b>须知</b>"));
    EXPECT_EQ(formal.isSub, 0);
    EXPECT_EQ(formal.enabled, "");
    EXPECT_EQ(formal.countdown, 0);
    // The id "0012" keeps its leading zeros, which only happens when the id is sent as text: a
    // number 12 would read back as "12".
    EXPECT_EQ(model->papersModel[1]->paperId, "0012");
    EXPECT_EQ(model->papersModel[1]->type, "1");
    EXPECT_EQ(model->papersModel[1]->isSub, 1);
    // The third paper's id reads as "0", which is what an absent or null id gives (see the paper
    // rows).
    EXPECT_EQ(model->papersModel[2]->paperId, "0");
    EXPECT_EQ(model->papersModel[2]->title, QStringLiteral("无编号"));
}

struct ExamShapeCase {
    const char* label;
    const char* json;
    bool hasExamInfo;
    qsizetype papers;
};

// An exam model exists only when `exam` is an object, even an empty one. Papers come only from the
// object elements of a `papers` list, so a list of scalars, a null value, or an object in place of
// the list gives no papers.
const ExamShapeCase kExamShapes[] = {
    {"no exam, no papers", R"({})", false, 0},
    {"exam null, papers null", R"({"exam": null, "papers": null})", false, 0},
    {"exam not an object, papers not a list", R"({"exam": "x", "papers": {"paperId": 1}})", false, 0},
    {"empty exam, empty papers", R"({"exam": {}, "papers": []})", true, 0},
    {"papers of scalars only", R"({"papers": [1, "a", null, true]})", false, 0},
    {"two papers", R"({"exam": {"examId": 5}, "papers": [{"paperId": 1}, {"paperId": 2}]})", true, 2},
};

class ExamBaseModelShapes : public ::testing::TestWithParam<ExamShapeCase> {};

TEST_P(ExamBaseModelShapes, BuildsNestedModelsOnlyFromObjects)
{
    const ExamShapeCase& c = GetParam();
    const auto model = ExamBaseModel::modelWithDict(test::objectOf(c.json));
    // examInfoModel is a pointer-like member, and its truth value says whether a nested exam was
    // built.
    EXPECT_EQ(static_cast<bool>(model->examInfoModel), c.hasExamInfo);
    EXPECT_EQ(model->papersModel.size(), c.papers);
}

INSTANTIATE_TEST_SUITE_P(Models, ExamBaseModelShapes, ::testing::ValuesIn(kExamShapes), test::LabelName());

// The second fill has no `exam` key, so examInfoModel must become empty. Its two papers must
// replace the earlier one rather than be appended to it.
TEST(ExamBaseModel, RefillingReplacesTheNestedModels)
{
    ExamBaseModel model;
    model.initWithDict(test::objectOf(R"({"exam": {"examId": 1}, "papers": [{"paperId": 1}]})"));
    model.initWithDict(test::objectOf(R"({"papers": [{"paperId": 7}, {"paperId": 8}]})"));
    EXPECT_FALSE(model.examInfoModel);
    ASSERT_EQ(model.papersModel.size(), 2);
    EXPECT_EQ(model.papersModel[0]->paperId, "7");
}

struct InfoCase {
    const char* label;
    const char* json;
    const char* examId;
    const char* startTime;
    qint64 advanceTime;
    const char* enableFace;
};

// advanceTime comes from the key earlyTime, and a fraction is truncated, so 10.7 gives 10. exam_id
// and start_time become "0" when missing or null, while the flag enableFace becomes empty text. A
// number flag gives its digits, and a boolean gives "1" or "0".
const InfoCase kInfoCases[] = {
    {"numbers", R"({"examId": 1234567890123456789, "startTime": 1718000000000, "earlyTime": 10, "enableFace": "1"})",
     "1234567890123456789", "1718000000000", 10, "1"},
    {"numbers as texts", R"({"examId": "1234567890123456789", "startTime": "1718000000000", "earlyTime": "10"})",
     "1234567890123456789", "1718000000000", 10, ""},
    {"texts as numbers", R"({"enableFace": 1, "earlyTime": 10.7})", "0", "0", 10, "1"},
    {"flag as boolean", R"({"enableFace": false})", "0", "0", 0, "0"},
    {"nulls", R"({"examId": null, "startTime": null, "earlyTime": null, "enableFace": null})", "0", "0", 0, ""},
    {"absent", R"({})", "0", "0", 0, ""},
};

class ExamBaseInfoModelCases : public ::testing::TestWithParam<InfoCase> {};

TEST_P(ExamBaseInfoModelCases, ReadsIdsTimesMinutesAndFlags)
{
    const InfoCase& c = GetParam();
    const auto model = ExamBaseInfoModel::modelWithDict(test::objectOf(c.json));
    EXPECT_EQ(model->exam_id, c.examId);
    EXPECT_EQ(model->start_time, c.startTime);
    EXPECT_EQ(model->advanceTime, c.advanceTime);
    EXPECT_EQ(model->enableFace, c.enableFace);
}

INSTANTIATE_TEST_SUITE_P(Models, ExamBaseInfoModelCases, ::testing::ValuesIn(kInfoCases), test::LabelName());

struct PaperCase {
    const char* label;
    const char* json;
    const char* paperId;
    const char* type;
    qint64 isSub;
};

// A text id is kept exactly as sent, blanks and leading zeros included. A number id becomes all of
// its decimal digits, and a missing or null id becomes "0".
const PaperCase kPaperCases[] = {
    {"number id", R"({"paperId": 7300000000000000001, "type": 1, "isSub": 1})", "7300000000000000001", "1", 1},
    {"text id unchanged", R"({"paperId": " 0042", "type": "0", "isSub": "0"})", " 0042", "0", 0},
    {"absent", R"({})", "0", "0", 0},
    {"null", R"({"paperId": null, "type": null, "isSub": null})", "0", "0", 0},
};

class ExamBasePapersModelCases : public ::testing::TestWithParam<PaperCase> {};

TEST_P(ExamBasePapersModelCases, KeepsIdsAsDecimalText)
{
    const PaperCase& c = GetParam();
    const auto model = ExamBasePapersModel::modelWithDict(test::objectOf(c.json));
    EXPECT_EQ(model->paperId, c.paperId);
    EXPECT_EQ(model->type, c.type);
    EXPECT_EQ(model->isSub, c.isSub);
}

INSTANTIATE_TEST_SUITE_P(Models, ExamBasePapersModelCases, ::testing::ValuesIn(kPaperCases), test::LabelName());

}  // namespace
