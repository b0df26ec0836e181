#pragma once

#include "Recorder.h"
#include "Scenario.h"
#include "SessionTokens.h"
#include "SignatureCheck.h"
#include "StandinLog.h"

#include <QHash>
#include <QObject>

#include <chrono>
#include <memory>

namespace velmora::standin {

class ControlServer;
class FaceCheckEndpoints;
class GatewayServer;
class MessagingServer;
class MediaRoomHost;

// The whole stand-in: gateway, messaging channel and control socket over one scenario and salt.
class Standin : public QObject {
    Q_OBJECT
public:
    struct Settings {
        Scenario scenario;
        QString salt;
        quint16 httpPort = 0;   // 0: a free port
        quint16 wsPort = 0;     // 0: a free port
        QString stateDir;       // empty: nothing recorded
        QString controlSocket;  // empty: ControlServer::socketPathFor(http port)
        bool mediaRoom = false;  // run the audio/video room (needs scripts/in-media-netns)
    };

    explicit Standin(Settings settings, StandinLog log = StandinLog(), QObject* parent = nullptr);
    ~Standin() override;

    // Opens all three listeners; false with a reason when one cannot open.
    bool start(QString* error);

    quint16 httpPort() const;
    quint16 wsPort() const;
    QString controlSocketPath() const;
    const Scenario& scenario() const { return m_settings.scenario; }
    // Moves a paper's exam opening ("opensAt", ms since 1970) while running, so a walk that takes
    // an unknown time still meets the countdown. False when the scenario has no such paper.
    bool setPaperOpensAt(const QString& paperId, qint64 millis);
    // Opens the paper that long after the client first asks how long until it opens (the exam
    // window's countdown page), however long the way there took. False when there is no such paper.
    bool openPaperAfterFirstAsk(const QString& paperId, std::chrono::milliseconds delay);
    MessagingServer& messaging() { return *m_messaging; }
    FaceCheckEndpoints& faceCheck() { return *m_faceCheck; }
    // Null unless the room runs.
    MediaRoomHost* media() const { return m_media.get(); }

private:
    Settings m_settings;
    StandinLog m_log;
    SignatureCheck m_signatures;
    SessionTokens m_tokens;
    Recorder m_recorder;
    std::unique_ptr<FaceCheckEndpoints> m_faceCheck;
    std::unique_ptr<GatewayServer> m_gateway;
    std::unique_ptr<MessagingServer> m_messaging;
    std::unique_ptr<ControlServer> m_control;
    std::unique_ptr<MediaRoomHost> m_media;
    QHash<QString, std::chrono::milliseconds> m_opensAfterFirstAsk;
};

}  // namespace velmora::standin
