// velmora-invigilator: plays the invigilator's side of an exam room on the local Janus gateway.
// It joins the room, can watch an examinee's camera (frames counted, one saved as PNG so the
// watermark can be seen), and can publish a test pattern and a tone, for a link-mic or as the
// phone's second camera (join under the room's second-camera id).
#include "LocalJanus.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "platform/termination/TerminationSignals.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using velmora::platform::JanusEngineOptions;
using velmora::platform::JanusRtcEngine;
using velmora::platform::RtcEngine;

namespace {

// Returns an empty string when the file cannot be opened. The content is trimmed so a trailing
// newline in the file does not become part of the secret; main treats an empty result as failure.
QString readSecret(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Flushes after every line, so a process reading this tool's output through a pipe sees each event
// as soon as it happens.
void line(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    // Without a display the tool runs on the offscreen platform; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Invigilator side of an exam room on the local Janus gateway"));
    parser.addHelpOption();
    const QCommandLineOption server({QStringLiteral("server")}, QStringLiteral("gateway WebSocket address"),
                                    QStringLiteral("url"), QStringLiteral("ws://127.0.0.2:8188/"));
    const QCommandLineOption room({QStringLiteral("room")}, QStringLiteral("room id"), QStringLiteral("id"));
    const QCommandLineOption user({QStringLiteral("user")}, QStringLiteral("own user id"), QStringLiteral("id"),
                                  QStringLiteral("900"));
    const QCommandLineOption secretFile({QStringLiteral("token-secret-file")},
                                        QStringLiteral("file with the gateway's token secret (the stand-in writes it)"),
                                        QStringLiteral("file"));
    const QCommandLineOption watch({QStringLiteral("watch")}, QStringLiteral("user id whose camera to watch"),
                                   QStringLiteral("id"));
    const QCommandLineOption png({QStringLiteral("png")}, QStringLiteral("save the newest watched frame here"),
                                 QStringLiteral("file"));
    const QCommandLineOption publish({QStringLiteral("publish")}, QStringLiteral("publish a test pattern and a tone"));
    const QCommandLineOption seconds({QStringLiteral("seconds")},
                                     QStringLiteral("how long to stay at most (default 20); SIGTERM or SIGINT leaves earlier"),
                                     QStringLiteral("n"), QStringLiteral("20"));
    parser.addOptions({server, room, user, secretFile, watch, png, publish, seconds});
    parser.process(app);
    // A missing required option or an unreadable secret exits with 2, which is separate from 1,
    // the code for watching without receiving any frame.
    if (!parser.isSet(room) || !parser.isSet(secretFile)) {
        std::fprintf(stderr, "--room and --token-secret-file are needed\n");
        return 2;
    }
    const QString secret = readSecret(parser.value(secretFile));
    if (secret.isEmpty()) {
        std::fprintf(stderr, "cannot read the token secret\n");
        return 2;
    }

    // Local video and audio come from GStreamer test sources (an SMPTE pattern and a 440 Hz sine
    // tone), so publishing needs no real camera or microphone.
    JanusRtcEngine engine(JanusEngineOptions{QUrl(parser.value(server)),
                                             QStringLiteral("videotestsrc is-live=true pattern=smpte"),
                                             QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3"),
                                             QStringLiteral("fakesink sync=false")});
    const bool publishing = parser.isSet(publish);
    // Without --publish both local tracks stay muted and the tool only watches.
    engine.muteLocalAudio(!publishing);
    engine.muteLocalVideo(!publishing);
    engine.setVideoEncoderParam({640, 360, 600, 15});

    const QString watched = parser.value(watch);
    int frames = 0;
    QImage newest;
    QObject::connect(&engine, &RtcEngine::enteredRoom, [&] { line(QStringLiteral("entered room %1").arg(parser.value(room))); });
    QObject::connect(&engine, &RtcEngine::remoteUserEntered, [&](const QString& id) { line(QStringLiteral("user entered %1").arg(id)); });
    QObject::connect(&engine, &RtcEngine::remoteUserLeft, [&](const QString& id) { line(QStringLiteral("user left %1").arg(id)); });
    // Every video change is logged, but only the watched user's main stream is started, and only
    // when it turns on.
    QObject::connect(&engine, &RtcEngine::userVideoAvailable, [&](const QString& id, bool on) {
        line(QStringLiteral("video of %1 %2").arg(id, on ? QStringLiteral("on") : QStringLiteral("off")));
        if (on && id == watched)
            engine.startRemoteView(id, RtcEngine::MainStream);
    });
    QObject::connect(&engine, &RtcEngine::remoteVideoFrame, [&](const QString& id, const QImage& frame) {
        if (id != watched)
            return;
        // The first frame is announced once; every frame replaces newest, so the PNG saved at the
        // end holds the last frame received.
        if (++frames == 1)
            line(QStringLiteral("first frame of %1").arg(id));
        newest = frame;
    });
    QObject::connect(&engine, &RtcEngine::errorOccurred, [&](int code, const QString& why) {
        line(QStringLiteral("error %1 %2").arg(code).arg(why));
    });
    QObject::connect(&engine, &RtcEngine::leftRoom, &app, [&] { line(QStringLiteral("left room")); });

    // The token is signed with the gateway's secret and expires 3600 s, one hour, after now.
    engine.enterRoom({0, parser.value(room), parser.value(user),
                      velmora::tools::LocalJanus::hmacToken(secret, QDateTime::currentSecsSinceEpoch() + 3600)});
    // With the default of 20 the timer quits after 20 000 ms; a value that is not a number gives
    // toInt() 0, so the tool quits at once.
    QTimer::singleShot(parser.value(seconds).toInt() * 1000, &app, &QCoreApplication::quit);
    // Told to end, it leaves the room as at the end of its time, so the others see it leave.
    velmora::platform::TerminationSignals termination;
    QObject::connect(&termination, &velmora::platform::TerminationRequests::terminationRequested, &app,
                     &QCoreApplication::quit);
    app.exec();
    // Only when watching does the tool print a frame count and the size of the newest frame, which
    // is 0x0 if no frame came.
    if (!watched.isEmpty()) {
        line(QStringLiteral("frames=%1 size=%2x%3").arg(frames).arg(newest.width()).arg(newest.height()));
        if (parser.isSet(png) && !newest.isNull())
            line(newest.save(parser.value(png)) ? QStringLiteral("saved %1").arg(parser.value(png))
                                                : QStringLiteral("could not save %1").arg(parser.value(png)));
    }
    // Exits with 0 when not watching or when at least one frame arrived, and with 1 when it was
    // watching but got nothing.
    return watched.isEmpty() || frames > 0 ? 0 : 1;
}
