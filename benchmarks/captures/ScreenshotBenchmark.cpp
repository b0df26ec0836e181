// One screenshot as the exam takes it (capture of the whole X desktop, scale to 1440 wide, JPEG)
// beside ImageMagick's `import -window root`, and the main thread's share of a screenshot tick.
// Needs an X server: scripts/bench runs it on a 1920 x 1080 Xvfb.

#include "app/LinuxPlatform.h"
#include "app/Services.h"
#include "exam/ExamProctoring.h"
#include "platform/screencapture/XcbScreenCapture.h"
#include "runtime/Executor.h"
#include "util/CaptureImages.h"

#include <QApplication>
#include <QLabel>
#include <QRandomGenerator>
#include <QScreen>
#include <QProcess>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <iostream>

using namespace velmora;

namespace {

void BM_Screenshot(benchmark::State& state)
{
    platform::XcbScreenCapture capture;
    QImage first = capture.captureDesktop();
    if (first.isNull()) {
        state.SkipWithError("no X server to capture");
        return;
    }
    state.counters["width"] = first.width();
    state.counters["height"] = first.height();
    state.counters["jpeg_kB"] = CaptureImages::jpegAtWidth(first, CaptureImages::kScreenshotWidth).size() / 1024.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(CaptureImages::jpegAtWidth(capture.captureDesktop(), CaptureImages::kScreenshotWidth));
}

void BM_ImportWindowRoot(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess import;
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("jpeg:-")});
        if (!import.waitForFinished(30000) || import.exitCode() != 0) {
            state.SkipWithError("import -window root failed (imagemagick installed? X server?)");
            return;
        }
        benchmark::DoNotOptimize(import.readAllStandardOutput());
    }
}

// What a tick costs the main thread: the capture, scaling and encoding go to the pool.
void BM_ScreenshotTickMainThread(benchmark::State& state)
{
    platform::XcbScreenCapture capture;
    platform::ScreenCapture::setShared(&capture);
    ExamProctoring proctoring(std::make_unique<CaptureUploads>(), nullptr);
    for (auto _ : state) {
        proctoring.jieping();
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        proctoring.uploads().pumpOnce();
        state.ResumeTiming();
    }
    platform::ScreenCapture::setShared(nullptr);
}

}  // namespace

BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportWindowRoot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ScreenshotTickMainThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    LinuxPlatform platform;
    Services services(platform);
    // A desktop with a photograph on it, as busy as a real one, not a blank root window.
    QLabel desktop;
    desktop.setWindowFlag(Qt::FramelessWindowHint);
    const QRect area = QGuiApplication::primaryScreen()->virtualGeometry();
    QImage photo(QStringLiteral("/usr/share/doc/opencv-doc/examples/data/building.jpg"));
    if (photo.isNull()) {
        photo = QImage(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    }
    desktop.setPixmap(QPixmap::fromImage(photo.scaled(area.size())));
    desktop.setGeometry(area);
    desktop.show();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
