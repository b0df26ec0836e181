// The OpenCV face check on the labelled frames (scripts/make-face-frames): one row per frame.

#include "util/facecheck/FaceCheckRules.h"
#include "util/facecheck/OpenCvFaceDetector.h"
#include "FaceFramesPath.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Row {
    QString file;
    QString kind;
    bool bad;
};

QList<Row> labelledFrames()
{
    QFile file(QStringLiteral(VELMORA_FACE_FRAMES "/labels.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Row> rows;
    for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject row = entry.toObject();
        rows << Row{QStringLiteral(VELMORA_FACE_FRAMES "/") + row.value("file").toString(), row.value("case").toString(),
                    row.value("verdict").toString() == QLatin1String("bad")};
    }
    return rows;
}

TEST(OpenCvFaceDetector, GivesTheLabelledVerdictOnAtLeast95PercentOfFrames)
{
    OpenCvFaceDetector detector;
    ASSERT_TRUE(detector.isReady()) << "opencv-data cascades missing";
    const QList<Row> rows = labelledFrames();
    ASSERT_GE(rows.size(), 60) << "labelled frames missing: build the velmora_face_frames target";

    QMap<QString, QPair<int, int>> byKind;  // right, all
    int right = 0;
    for (const Row& row : rows) {
        const QImage frame(row.file);
        ASSERT_EQ(frame.size(), QSize(640, 480)) << row.file.toStdString();
        const bool bad = isBadFaceCheck(detector.featuresInImage(frame));
        auto& [kindRight, kindAll] = byKind[row.kind];
        ++kindAll;
        if (bad == row.bad) {
            ++right;
            ++kindRight;
        } else {
            std::cout << "  wrong verdict: " << row.file.section('/', -1).toStdString() << '\n';
        }
    }
    EXPECT_GE(right * 100, rows.size() * 95) << right << " of " << rows.size();
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        EXPECT_GE(it->first * 2, it->second) << "most frames wrong in " << it.key().toStdString();
    for (const char* kind : {"one-face", "small-face", "dark", "rotated", "mirrored", "partly-out", "covered", "two-faces",
                             "three-faces", "one-incomplete", "no-face", "blank"})
        EXPECT_TRUE(byKind.contains(QString::fromLatin1(kind))) << kind;
}

TEST(OpenCvFaceDetector, FindsTheFeaturesOfOneFaceAndNoneInABlankFrame)
{
    OpenCvFaceDetector detector;
    const QList<Row> rows = labelledFrames();
    ASSERT_FALSE(rows.isEmpty());
    const QList<FaceFeature> faces = detector.featuresInImage(QImage(rows.first().file));
    ASSERT_EQ(faces.size(), 1);
    EXPECT_TRUE(faces[0].hasLeftEyePosition && faces[0].hasRightEyePosition && faces[0].hasMouthPosition);
    EXPECT_TRUE(QRect(0, 0, 640, 480).contains(faces[0].bounds.center()));
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::gray);
    EXPECT_TRUE(detector.featuresInImage(blank).isEmpty());
    EXPECT_TRUE(OpenCvFaceDetector(QStringLiteral("/nonexistent")).featuresInImage(QImage(rows.first().file)).isEmpty());
}

}  // namespace
}  // namespace velmora
