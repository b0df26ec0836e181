/*
 * Checks the small models that are filled from JSON or built directly: face check results, process
 * name lists, counters, image frames, window entries, video size descriptions and video sessions.
 * Most cases parse a row and call modelWithDict. For window entries, modelWithDict returns nothing
 * when an entry fails its filter. The video session tests also go through the shared
 * NotificationCenter and through values saved with SystemCacheTools.
 */
#include "models/CheckCountModel.h"
#include "models/FaceModel.h"
#include "models/ImageModel.h"
#include "models/MediaInfo.h"
#include "models/MyWindow.h"
#include "models/ProcessModel.h"
#include "models/VideoSession.h"

#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"

#include "ModelJson.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using test::PrintTo;

struct FaceCase {
    const char* label;
    const char* data;
    const char* faceFailedProcess;
    qint64 count;
    qint64 status;
};

// count and status are read from texts, and faceFailedProcess sent as the number 2 becomes "2".
// Nulls and absent keys give empty text and zero.
const FaceCase kFaceCases[] = {
    {"pass", R"({"faceFailedProcess": "1", "count": 2, "status": 0})", "1", 2, 0},
    {"numbers as texts, text as number", R"({"faceFailedProcess": 2, "count": "3", "status": "2"})", "2", 3, 2},
    {"nulls", R"({"faceFailedProcess": null, "count": null, "status": null})", "", 0, 0},
    {"absent", R"({})", "", 0, 0},
};

class FaceModelCases : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceModelCases, ReadsTheCheckResult)
{
    const FaceCase& c = GetParam();
    const auto model = FaceModel::modelWithDict(test::objectOf(c.data));
    EXPECT_EQ(model->faceFailedProcess, c.faceFailedProcess);
    EXPECT_EQ(model->count, c.count);
    EXPECT_EQ(model->status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Models, FaceModelCases, ::testing::ValuesIn(kFaceCases), test::LabelName());

struct ProcessCase {
    const char* label;
    const char* data;
    const char* name;
    QStringList programNames;
};

// programName is split on ';' with empty parts kept in place, so a trailing separator adds a final
// empty name. Only an empty or missing text gives an empty list, never a list holding one empty
// name.
const ProcessCase kProcessCases[] = {
    {"two names", R"({"name": "qq", "programName": "QQ;TIM"})", "qq", {"QQ", "TIM"}},
    {"trailing separator adds an empty name", R"({"name": "wx", "programName": "WeChat;"})", "wx", {"WeChat", ""}},
    {"empty parts kept in order", R"({"programName": ";a;;b"})", "", {"", "a", "", "b"}},
    {"one name", R"({"programName": "Zoom"})", "", {"Zoom"}},
    {"empty text", R"({"programName": ""})", "", {}},
    {"null", R"({"name": null, "programName": null})", "", {}},
    {"absent", R"({})", "", {}},
};

class ProcessModelCases : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(ProcessModelCases, SplitsProgramNames)
{
    const ProcessCase& c = GetParam();
    const auto model = ProcessModel::modelWithDict(test::objectOf(c.data));
    EXPECT_EQ(model->name, c.name);
    EXPECT_EQ(model->programNames, c.programNames);
}

INSTANTIATE_TEST_SUITE_P(Models, ProcessModelCases, ::testing::ValuesIn(kProcessCases), test::LabelName());

// uid, count and isPop in the dictionary are expected to stay at their defaults 0, 0 and "0". Only
// name is taken.
TEST(CheckCountModel, TakesOnlyTheNameFromTheDictionary)
{
    const auto model = CheckCountModel::modelWithDict(
        test::objectOf(R"({"name": "screens", "uid": 7, "count": 4, "isPop": "1"})"));
    EXPECT_EQ(model->name, "screens");
    EXPECT_EQ(model->uid, 0);
    EXPECT_EQ(model->count, 0);
    EXPECT_EQ(model->isPop, "0");
}

TEST(ImageModel, IgnoresTheDictionaryAndSharesItsBytes)
{
    // modelWithDict ignores every key, so status, type and time stay empty and imgData starts with
    // no bytes.
    const auto model = ImageModel::modelWithDict(test::objectOf(R"({"status": "2", "type": "1", "time": "5"})"));
    EXPECT_TRUE(model->imgData.isEmpty());
    EXPECT_EQ(model->status, "");
    EXPECT_EQ(model->type, "");
    EXPECT_EQ(model->time, "");

    // Qt byte arrays are implicitly shared, so after the assignment imgData points at the same
    // buffer as jpeg. The equal constData pointers show that no deep copy was made.
    const QByteArray jpeg(4096, '\xff');
    model->imgData = jpeg;
    EXPECT_EQ(model->imgData.constData(), jpeg.constData());
}

struct WindowCase {
    const char* label;
    const char* entry;
    bool built;
};

// An entry is built only if its layer reads as 0, its alpha is not 0, and it has both a name and a
// number. An alpha of 0.5 is enough and an empty name still counts. The last row shows that a
// layer and a number sent as text pass, that a missing alpha passes, and that bounds are optional.
const WindowCase kWindowCases[] = {
    {"normal window",
     R"({"kCGWindowLayer": 0, "kCGWindowAlpha": 1, "kCGWindowName": "Doc", "kCGWindowNumber": 311,
         "kCGWindowOwnerPID": 4242, "kCGWindowOwnerName": "Editor",
         "kCGWindowBounds": {"X": 10.5, "Y": 20, "Width": 800.1, "Height": 600}})",
     true},
    {"transparent", R"({"kCGWindowLayer": 0, "kCGWindowAlpha": 0, "kCGWindowName": "", "kCGWindowNumber": 1})",
     false},
    {"half transparent", R"({"kCGWindowLayer": 0, "kCGWindowAlpha": 0.5, "kCGWindowName": "", "kCGWindowNumber": 1})",
     true},
    {"other layer", R"({"kCGWindowLayer": 25, "kCGWindowAlpha": 1, "kCGWindowName": "", "kCGWindowNumber": 1})",
     false},
    {"no layer", R"({"kCGWindowAlpha": 1, "kCGWindowName": "", "kCGWindowNumber": 1})", false},
    {"no name", R"({"kCGWindowLayer": 0, "kCGWindowAlpha": 1, "kCGWindowNumber": 1})", false},
    {"no number", R"({"kCGWindowLayer": 0, "kCGWindowAlpha": 1, "kCGWindowName": "x"})", false},
    {"no bounds", R"({"kCGWindowLayer": "0", "kCGWindowName": "x", "kCGWindowNumber": "9"})", true},
};

class MyWindowCases : public ::testing::TestWithParam<WindowCase> {};

TEST_P(MyWindowCases, KeepsOnlyVisibleNamedNormalWindows)
{
    const WindowCase& c = GetParam();
    EXPECT_EQ(static_cast<bool>(MyWindow::modelWithDict(test::objectOf(c.entry))), c.built);
}

INSTANTIATE_TEST_SUITE_P(Models, MyWindowCases, ::testing::ValuesIn(kWindowCases), test::LabelName());

TEST(MyWindow, ReadsOwnerAndSinglePrecisionBounds)
{
    const auto window = MyWindow::modelWithDict(test::objectOf(kWindowCases[0].entry));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->uid, 311);
    EXPECT_EQ(window->pid, 4242);
    EXPECT_EQ(window->name, "Editor");
    // A window built from an entry is marked as not a screen, with isScreen "0".
    EXPECT_EQ(window->isScreen, "0");
    EXPECT_DOUBLE_EQ(window->x, 10.5);
    EXPECT_DOUBLE_EQ(window->y, 20);
    // width is compared with 800.1 rounded to float, because the bounds pass through single
    // precision. 10.5, 20 and 600 are exact in float, so the ordinary double comparisons hold.
    EXPECT_EQ(window->width, static_cast<double>(800.1f));
    EXPECT_DOUBLE_EQ(window->height, 600);
    // No image is taken when the entry is read.
    EXPECT_TRUE(window->image.isNull());
}

TEST(MediaInfo, DescribesAVideoSize)
{
    // Sizes are truncated to whole pixels, so 1280.9 by 720.2 gives "1280x720". The frame rate is
    // "24" whatever the size.
    EXPECT_EQ(MediaInfo::resolutionOfProfile(QSizeF(1280.9, 720.2)), "1280x720");
    EXPECT_EQ(MediaInfo::fpsOfProfile(QSizeF(1, 1)), "24");
    EXPECT_EQ(MediaInfo::descriptionProfile(QSizeF(640, 480)), "640x480,24fps");
}

TEST(VideoSession, ForgetsItsViewWhenTheViewIsDestroyed)
{
    // The largest unsigned 64-bit uid must survive unchanged.
    const auto session = VideoSession::initWithUid(18446744073709551615ULL);
    EXPECT_EQ(session->uid, 18446744073709551615ULL);
    EXPECT_TRUE(session->hostingView.isNull());
    {
        QWidget view;
        session->hostingView = &view;
        EXPECT_EQ(session->hostingView.data(), &view);
    }
    // hostingView is guarded: once the widget is destroyed at the end of the inner scope, it reads
    // as null.
    EXPECT_TRUE(session->hostingView.isNull());
}

TEST(VideoSession, ButtonActionPostsTheTile)
{
    const auto session = VideoSession::initWithUid(12);
    std::shared_ptr<VideoSession> received;
    int posts = 0;
    // buttonAction must post Notification_zoom_click exactly once, with the session itself as the
    // notification's object. The observer unwraps that object from its QVariant as a shared_ptr
    // and compares it with the session.
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("Notification_zoom_click"), [&](const Notification& n) {
            ++posts;
            received = n.object.value<std::shared_ptr<VideoSession>>();
        });
    session->buttonAction();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(received, session);
}

struct LocalUidCase {
    const char* label;
    QVariant stored;
    quint64 uid;
};

class VideoSessionLocal : public ::testing::TestWithParam<LocalUidCase> {};

TEST_P(VideoSessionLocal, ReadsTheStoredUserIdAsA64BitInteger)
{
    // Each row's value is saved under user_id before localSession reads it back. A 19-digit text
    // and a number must both become the unsigned uid, and an absent value must give 0.
    SystemCacheTools::saveUserDefaultInforByValue(GetParam().stored, QStringLiteral("user_id"));
    const auto session = VideoSession::localSession();
    EXPECT_EQ(session->uid, GetParam().uid);
}

const LocalUidCase kLocalUidCases[] = {
    {"text", QVariant(QStringLiteral("9007199254740993123")), 9007199254740993123ULL},
    {"number", QVariant(qint64(42)), 42},
    {"absent", QVariant(), 0},
};

INSTANTIATE_TEST_SUITE_P(Models, VideoSessionLocal, ::testing::ValuesIn(kLocalUidCases), test::LabelName());

}  // namespace
