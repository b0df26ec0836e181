// CPU of publishing the camera into the room: the client's engine (test pattern, the watermark
// redrawn every 0.8 s, 640 x 360 at 15 fps, VP8 600 kbit/s, Opus) into a local Janus gateway, beside
// a bare gst-launch-1.0 pipeline doing the same encoding without WebRTC. Percent of one core.
// Then the link-mic's picture: how long from asking for a publishing invigilator's picture to the
// first lit frame (goal 3 s). Needs the private network namespace of scripts/in-media-netns.
#include "LocalJanus.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "util/WatermarkImage.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double cpuSecondsOfSelf()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(stat.readAll());
    // Fields after the command name (which sits in parentheses); utime and stime are 14 and 15.
    const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / sysconf(_SC_CLK_TCK);
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        wait(10);
    }
    return true;
}

// Whether the picture shows something (the test pattern), not a black start-up frame.
bool lit(const QImage& frame)
{
    if (frame.isNull())
        return false;
    qint64 sum = 0;
    int samples = 0;
    for (int y = 0; y < frame.height(); y += 16)
        for (int x = 0; x < frame.width(); x += 16, ++samples)
            sum += qGray(frame.pixel(x, y));
    return samples > 0 && sum / samples > 40;
}

// Milliseconds from asking for the invigilator's picture to its first lit frame on a fresh
// examinee's engine; -1 when none came within 30 s.
qint64 linkMicPictureMs(velmora::tools::LocalJanus& janus, const QString& camera)
{
    const auto token = [&janus] { return janus.token(QDateTime::currentSecsSinceEpoch() + 3600); };
    bool published = false;
    bool shown = false;
    velmora::platform::JanusRtcEngine examinee(
        {janus.url(), camera, QStringLiteral("audiotestsrc is-live=true"), QStringLiteral("fakesink sync=false")});
    examinee.muteLocalAudio(true);
    examinee.muteLocalVideo(true);
    QObject::connect(&examinee, &velmora::platform::RtcEngine::userVideoAvailable, &examinee,
                     [&published](const QString& user, bool on) { published |= user == QLatin1String("900") && on; });
    QObject::connect(&examinee, &velmora::platform::RtcEngine::remoteVideoFrame, &examinee,
                     [&shown](const QString& user, const QImage& frame) { shown |= user == QLatin1String("900") && lit(frame); });
    examinee.enterRoom({0, QStringLiteral("bench"), QStringLiteral("1001"), token()});
    if (!waitFor([&published] { return published; }, 30000))
        return -1;
    QElapsedTimer clock;
    clock.start();
    examinee.startRemoteView(QStringLiteral("900"), velmora::platform::RtcEngine::MainStream);
    return waitFor([&shown] { return shown; }, 30000) ? clock.elapsed() : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 30;
    if (qEnvironmentVariable("VELMORA_MEDIA_NETNS") != QStringLiteral("1")) {
        std::fprintf(stderr, "room publish benchmark: run it through scripts/in-media-netns (root)\n");
        return 2;
    }
    velmora::tools::LocalJanus janus({QStringLiteral("127.0.0.2"), 8188, {QStringLiteral("bench")}, {}});
    if (!janus.start()) {
        std::fprintf(stderr, "Janus did not start\n");
        return 1;
    }
    const QString camera = QStringLiteral("videotestsrc is-live=true pattern=smpte");
    const QString tone = QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.3");

    double clientPercent = 0;
    {
        // Counted on the media thread until the engine is gone, so made before it.
        std::atomic<int> frames{0};
        velmora::platform::JanusRtcEngine engine({janus.url(), camera, tone, QStringLiteral("fakesink sync=false")});
        engine.muteLocalAudio(false);
        engine.muteLocalVideo(false);
        engine.setVideoEncoderParam({640, 360, 600, 15});
        engine.setLocalFrameSink([&frames](const QImage&) { ++frames; });
        QTimer watermark;
        QImage background(velmora::WatermarkImage::kTextBoxWidth, velmora::WatermarkImage::kTextBoxHeight,
                          QImage::Format_ARGB32_Premultiplied);
        background.fill(QColor(0, 0, 0, 60));
        QObject::connect(&watermark, &QTimer::timeout, [&] {
            const QString title = QStringLiteral("第一视角  正式考试\n%1")
                                      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")));
            engine.setWatermark(velmora::WatermarkImage::render(title, background), QRectF(0, 0, 0.5, 0));
        });
        watermark.start(800);
        engine.enterRoom({0, QStringLiteral("bench"), QStringLiteral("1001"), janus.token(QDateTime::currentSecsSinceEpoch() + 3600)});
        wait(3000);  // entered and publishing
        const double before = cpuSecondsOfSelf();
        const int framesBefore = frames;
        QElapsedTimer clock;
        clock.start();
        wait(seconds * 1000);
        clientPercent = 100.0 * (cpuSecondsOfSelf() - before) / (clock.elapsed() / 1000.0);
        std::printf("client publishing: %.1f %% of one core over %d s (%d frames)\n", clientPercent, seconds,
                    frames.load() - framesBefore);
    }

    QProcess bare;
    bare.start(QStringLiteral("gst-launch-1.0"),
               QProcess::splitCommand(QStringLiteral(
                   "-q videotestsrc is-live=true pattern=smpte ! videoconvert ! videoscale ! videorate "
                   "! video/x-raw,format=BGRx,width=640,height=360,framerate=15/1 ! videoconvert "
                   "! vp8enc deadline=1 cpu-used=-6 threads=1 target-bitrate=600000 keyframe-max-dist=30 "
                   "! rtpvp8pay ! fakesink sync=false "
                   "audiotestsrc is-live=true wave=sine volume=0.3 ! audioconvert ! audioresample ! opusenc "
                   "! rtpopuspay ! fakesink sync=false")));
    if (!bare.waitForStarted(5000)) {
        std::fprintf(stderr, "gst-launch-1.0 did not start\n");
        return 1;
    }
    wait(3000);
    const double before = cpuSecondsOf(bare.processId());
    QElapsedTimer clock;
    clock.start();
    wait(seconds * 1000);
    const double barePercent = 100.0 * (cpuSecondsOf(bare.processId()) - before) / (clock.elapsed() / 1000.0);
    bare.terminate();
    bare.waitForFinished(5000);
    std::printf("bare gst-launch-1.0 encoding: %.1f %% of one core over %d s\n", barePercent, seconds);

    // The invigilator publishes; each round a fresh examinee asks for the picture, as a link-mic does.
    velmora::platform::JanusRtcEngine invigilator({janus.url(), camera, tone, QStringLiteral("fakesink sync=false")});
    invigilator.muteLocalAudio(false);
    invigilator.muteLocalVideo(false);
    invigilator.setVideoEncoderParam({640, 360, 600, 15});
    invigilator.enterRoom({0, QStringLiteral("bench"), QStringLiteral("900"), janus.token(QDateTime::currentSecsSinceEpoch() + 3600)});
    const int rounds = seconds > 1 ? 5 : 1;
    std::vector<qint64> times;
    for (int round = 0; round < rounds; ++round) {
        const qint64 ms = linkMicPictureMs(janus, camera);
        if (ms < 0) {
            std::fprintf(stderr, "link-mic: no picture of the invigilator within 30 s\n");
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("link-mic picture: %lld ms median of %d (from %lld to %lld ms; goal 3000 ms)\n",
                static_cast<long long>(times[times.size() / 2]), rounds, static_cast<long long>(times.front()),
                static_cast<long long>(times.back()));
    return 0;
}
