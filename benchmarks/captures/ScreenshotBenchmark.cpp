// One screenshot as the exam takes it (capture of the whole X desktop, scale to 1440 wide, JPEG)
// beside ImageMagick's `import -window root`, and the main thread's share of a screenshot tick.
// Needs an X server: scripts/bench runs it on a 1920 x 1080 Xvfb.

#include "exam/ExamProctoring.h"
#include "platform/screencapture/XcbScreenCapture.h"
#include "runtime/Executor.h"
#include "util/CaptureImages.h"

#include <QGuiApplication>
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
    ThreadPoolExecutor executor;
    Executor::setShared(&executor);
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
    Executor::setShared(nullptr);
}

}  // namespace

BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportWindowRoot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ScreenshotTickMainThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
