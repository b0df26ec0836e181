// The face check of one 640 x 480 frame (face, eyes, mouth, verdict) beside OpenCV's default
// full-frame detection (frontal face cascade, default parameters, a face counted as complete), on
// the labelled frames, one thread. Counters: share of right verdicts and the median per frame. Then
// the CPU a paced check costs the process, with and without OpenCV's thread pool.

#include "util/facecheck/FaceCheckRules.h"
#include "util/facecheck/OpenCvFaceDetector.h"
#include "FaceFramesPath.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

struct Frame {
    QImage image;
    bool bad;
};

const std::vector<Frame>& frames()
{
    static const std::vector<Frame> loaded = [] {
        std::vector<Frame> all;
        QFile file(QStringLiteral(VELMORA_FACE_FRAMES "/labels.json"));
        if (!file.open(QIODevice::ReadOnly))
            return all;
        for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array()) {
            const QJsonObject row = entry.toObject();
            QImage image(QStringLiteral(VELMORA_FACE_FRAMES "/") + row.value("file").toString());
            all.push_back({image.convertToFormat(QImage::Format_RGB32), row.value("verdict").toString() == "bad"});
        }
        return all;
    }();
    return loaded;
}

void runOverFrames(benchmark::State& state, const std::function<bool(const QImage&)>& isBad)
{
    if (frames().empty()) {
        state.SkipWithError("no labelled frames (build the velmora_face_frames target)");
        return;
    }
    std::vector<double> perFrame;
    int right = 0;
    int checked = 0;
    for (auto _ : state) {
        for (const Frame& frame : frames()) {
            const auto start = std::chrono::steady_clock::now();
            const bool bad = isBad(frame.image);
            perFrame.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            right += bad == frame.bad;
            ++checked;
        }
    }
    std::nth_element(perFrame.begin(), perFrame.begin() + perFrame.size() / 2, perFrame.end());
    state.counters["frame_median_ms"] = perFrame[perFrame.size() / 2];
    state.counters["right_percent"] = 100.0 * right / checked;
    state.SetItemsProcessed(checked);
}

void BM_FaceCheck(benchmark::State& state)
{
    OpenCvFaceDetector detector;
    runOverFrames(state, [&](const QImage& image) { return isBadFaceCheck(detector.featuresInImage(image)); });
}

void BM_DefaultFullFrameCascade(benchmark::State& state)
{
    cv::CascadeClassifier cascade(std::string(OpenCvFaceDetector::kCascadeFolder) + "/haarcascade_frontalface_default.xml");
    runOverFrames(state, [&](const QImage& image) {
        const cv::Mat bgra(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                           size_t(image.bytesPerLine()));
        cv::Mat grey;
        cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
        std::vector<cv::Rect> faces;
        cascade.detectMultiScale(grey, faces);
        QList<FaceFeature> features;
        for (size_t i = 0; i < faces.size(); ++i)
            features << FaceFeature{QRect(), true, true, true};
        return isBadFaceCheck(features);
    });
}

// The face checks as the exam runs them: one check, then a pause before the next (0.1 s here, 0.3 s
// in the exam), the CPU of the whole process counted: the check and whatever OpenCV's threads do
// after it. Argument 1: the detector as it is; 0: OpenCV's own thread pool (its default), as before.
void BM_FaceCheckPaced(benchmark::State& state)
{
    OpenCvFaceDetector detector;
    if (state.range(0) == 0)
        cv::setNumThreads(-1);
    const QImage& image = frames().empty() ? QImage() : frames().front().image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector.featuresInImage(image));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    cv::setNumThreads(1);
}

}  // namespace

BENCHMARK(BM_FaceCheckPaced)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(10);
BENCHMARK(BM_FaceCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DefaultFullFrameCascade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    // No screen is needed: without a choice made, none is looked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    cv::setNumThreads(1);  // one thread, as the figures are given
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
