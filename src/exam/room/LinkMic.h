#pragma once

#include "platform/rtc/RtcEngine.h"
#include "runtime/Task.h"

#include <QObject>
#include <QString>

#include <functional>

namespace velmora {

struct ChannelCommand;

// Link-mic with an invigilator: answers "linkmic" commands, connects the invigilator's audio and
// video 1 s after accepting, follows their availability and hangs up. Main thread only. The room
// draws the panel from the signals.
class LinkMic : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<platform::RtcEngine*()> engine;       // the room's engine; null out of the room
        std::function<bool(const QString& userId)> inRoom;  // the user has entered the room
        std::function<void()> reportLink;                   // the help request for an accepted link
        std::function<QString()> examType;                  // for the behaviour log
    };

    LinkMic(Hooks hooks, QObject* parent = nullptr);

    // A "linkmic" command; always acknowledged.
    void requested(const ChannelCommand& command);
    // The panel's hang-up, the room left, the invigilator gone: undoes a link, made or pending.
    void hangUp();
    // The room is left for good: every later request is refused.
    void close();

    void userVideoAvailable(const QString& userId, bool available);
    void userAudioAvailable(const QString& userId, bool available);
    // A picture of the linked invigilator reached the panel.
    void videoFrameShown();

    // The linked invigilator's room user id; empty without a link.
    QString linkedUser() const { return m_jiankaoId; }

Q_SIGNALS:
    // The link is connected: the panel opens.
    void connected();
    // The link is undone: the panel closes.
    void hungUp();
    // The panel's video-off picture: shown from the link's start until the invigilator's first
    // frame, and while the invigilator's video is off.
    void videoOffChanged(bool off);

private:
    void yonghuConnect();
    void startLinkView();
    void setVideoOff(bool off);

    Hooks m_hooks;
    bool m_closed = false;
    QString m_jiankaoId;
    QString m_jiankaoRtmId;
    bool m_jiankaovideo = false;
    bool m_jiankaoaudio = false;
    bool m_connected = false;   // the panel is open
    bool m_frameShown = false;  // the panel has shown a picture of this link
    bool m_videoOff = false;    // the panel's video-off picture
    TaskHandle m_connectTask;
};

}  // namespace velmora
