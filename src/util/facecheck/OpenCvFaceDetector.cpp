#include "util/facecheck/OpenCvFaceDetector.h"

#include "support/logging/Log.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>

namespace velmora {

namespace {

// The face search: first on a frame reduced to 30 %, which finds faces from about 67 px wide up;
// only when that finds none, once more at 50 % for faces down to 40 px.
constexpr double kFirstScale = 0.3;
constexpr double kSmallFaceScale = 0.5;
constexpr int kSmallFaceMaxWindow = 30;
constexpr double kScaleStep = 1.25;
constexpr int kMinNeighbours = 1;
// Each face is examined at this size.
constexpr int kFaceSide = 64;
// A region "shows structure" when this share of its pixels has a vertical gradient above the
// threshold (on the equalised face); a flat cover shows almost none.
constexpr int kGradientThreshold = 40;
constexpr double kStructureShare = 0.12;

double structureShare(const cv::Mat& face, const cv::Rect& region)
{
    cv::Mat gradient;
    cv::Sobel(face(region), gradient, CV_16S, 0, 1, 3);
    gradient = cv::abs(gradient);
    cv::Mat strong = gradient > kGradientThreshold;
    return double(cv::countNonZero(strong)) / double(region.area());
}

cv::Mat greyOf(const QImage& image)
{
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    const cv::Mat bgra(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                       size_t(rgb.bytesPerLine()));
    cv::Mat grey;
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    return grey;
}

}  // namespace

struct OpenCvFaceDetector::Cascades {
    cv::CascadeClassifier face;
    cv::CascadeClassifier eye;
};

OpenCvFaceDetector::OpenCvFaceDetector(const QString& cascadeFolder) : m_cascades(std::make_unique<Cascades>())
{
    // A check takes a few milliseconds every 0.3 s on a background thread. OpenCV would spread it
    // over a pool of its own, whose workers then spin (sched_yield) for a while after every check:
    // more CPU than the check itself, for no gain worth having. Process-wide, and the detector is
    // the client's only user of OpenCV.
    cv::setNumThreads(0);
    const std::string folder = cascadeFolder.toStdString();
    if (!m_cascades->face.load(folder + "/haarcascade_frontalface_alt2.xml")
        || !m_cascades->eye.load(folder + "/haarcascade_eye.xml"))
        VLOG_ERROR(QStringLiteral("face check: cascades missing in %1 (package opencv-data)").arg(cascadeFolder));
}

OpenCvFaceDetector::~OpenCvFaceDetector() = default;

bool OpenCvFaceDetector::isReady() const
{
    return !m_cascades->face.empty() && !m_cascades->eye.empty();
}

QList<FaceFeature> OpenCvFaceDetector::featuresInImage(const QImage& image)
{
    if (!isReady() || image.isNull())
        return {};
    const cv::Mat grey = greyOf(image);
    std::vector<cv::Rect> faces;
    double scale = kFirstScale;
    for (const auto& [pass, maxWindow] : {std::pair{kFirstScale, 0}, std::pair{kSmallFaceScale, kSmallFaceMaxWindow}}) {
        scale = pass;
        cv::Mat reduced;
        cv::resize(grey, reduced, cv::Size(), scale, scale, cv::INTER_AREA);
        m_cascades->face.detectMultiScale(reduced, faces, kScaleStep, kMinNeighbours, 0, cv::Size(20, 20),
                                          cv::Size(maxWindow, maxWindow));
        if (!faces.empty())
            break;
    }

    QList<FaceFeature> found;
    const cv::Rect frame(0, 0, grey.cols, grey.rows);
    for (const cv::Rect& reduced : faces) {
        const cv::Rect bounds(int(reduced.x / scale), int(reduced.y / scale), int(reduced.width / scale),
                              int(reduced.height / scale));
        const cv::Rect inside = bounds & frame;
        if (inside.empty())
            continue;
        cv::Mat face;
        cv::resize(grey(inside), face, cv::Size(kFaceSide, kFaceSide), 0, 0, cv::INTER_AREA);
        cv::equalizeHist(face, face);

        // Eyes sit in the upper part; their centres tell left from right (as seen in the picture).
        std::vector<cv::Rect> eyes;
        m_cascades->eye.detectMultiScale(face(cv::Rect(0, 8, kFaceSide, 28)), eyes, 1.15, 2, 0, cv::Size(10, 10),
                                         cv::Size(28, 28));
        const auto onLeft = [](const cv::Rect& eye) { return eye.x + eye.width / 2 < kFaceSide / 2; };
        FaceFeature feature;
        feature.bounds = QRect(bounds.x, bounds.y, bounds.width, bounds.height);
        feature.hasLeftEyePosition = std::any_of(eyes.begin(), eyes.end(), onLeft)
                                     || structureShare(face, cv::Rect(6, 14, 24, 18)) > kStructureShare;
        feature.hasRightEyePosition = std::any_of(eyes.begin(), eyes.end(), [&](const cv::Rect& eye) { return !onLeft(eye); })
                                      || structureShare(face, cv::Rect(34, 14, 24, 18)) > kStructureShare;
        feature.hasMouthPosition = structureShare(face, cv::Rect(16, 42, 32, 18)) > kStructureShare;
        found << feature;
    }
    return found;
}

}  // namespace velmora
