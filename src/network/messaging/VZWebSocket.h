#pragma once

#include "runtime/NotificationCenter.h"
#include "runtime/Task.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWebSocket;

namespace velmora {

struct RTMModel;
class VZWebSocketDelegate;

// The messaging-channel client. Opens the WebSocket, authenticates as soon as it is open, sends a
// heartbeat every 30 s, reopens 1 s after a failure or close while automatic reconnection is on,
// passes incoming text frames to its delegate, and turns the exam room's send notifications into
// frames. Frames requested while the channel is not open are dropped, except those the flow sends
// only once (the join-group, the help reports, the suspect-picture frame and a ready frame marked
// so, the link-mic hang-up): they wait and leave right after the next auth, in the order asked.
//
// The open's time-out runs in one-second steps, each on its own turn of the main loop: a loop held
// by the main thread (a window being built) counts as one step, not as a server that does not answer.
//
// A closed client stays closed: closing cancels a pending reopen and drops the waiting frames. A
// connection that has been replaced is aborted and whatever it still reports is ignored. Main thread
// only.
class VZWebSocket final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kHeartbeatInterval{30000};
    static constexpr Duration kReconnectDelay{1000};
    static constexpr Duration kOpenTimeout{10000};
    // The open's time-out runs in steps of this length, each waiting for its own turn of the loop.
    static constexpr Duration kOpenTimeoutStep{1000};
    // The largest incoming frame or message, in bytes; a larger one is refused before it is read
    // and the connection is closed (and reopened as after any close).
    static constexpr qsizetype kMaxIncomingBytes = 256 * 1024;
    // The user-info key, set true, of a ready frame ("send_message_to_rtm") that its flow sends only
    // once: it waits for the open instead of being dropped.
    static constexpr char kSentOnceKey[] = "sentOnce";

    // Registers the send observers; opens nothing. An empty address stands for "ws://", which
    // cannot be opened.
    explicit VZWebSocket(const QString& serverIp = {}, QObject* parent = nullptr);
    ~VZWebSocket() override;

    void setDelegate(VZWebSocketDelegate* delegate) { m_delegate = delegate; }  // not owned
    VZWebSocketDelegate* delegate() const { return m_delegate; }
    void setRtmModel(std::shared_ptr<RTMModel> model) { m_rtmModel = std::move(model); }
    const std::shared_ptr<RTMModel>& rtmModel() const { return m_rtmModel; }

    const QString& serverIpString() const { return m_serverIpString; }
    bool autoReconnect() const { return m_autoReconnect; }
    // The id of the last auth frame sent.
    const QString& rtm_uuid() const { return m_rtmUuid; }
    // 0 connecting, 1 open, 2 closing, 3 closed; 3 without a connection.
    int readyState() const;
    bool isOpen() const { return readyState() == 1; }
    bool reconnectPending() const { return m_reconnect.isActive(); }
    // Frames sent once that wait for the channel to open.
    int waitingFrameCount() const { return static_cast<int>(m_waitingFrames.size()); }

    void connectWebSocket();
    void initWebSocket();
    void closeWebSocket();
    void close();
    // Sends a complete frame when the channel is open; otherwise drops it.
    void sendMsg(const QString& message);

    void startHeartbeat();
    void destoryHeartbeat();
    void heartbeatAction();
    void reConnect();
    void handleNetWorkStatusChanged();

    // Whether the address may be opened: wss anywhere, plain ws only to this machine.
    static bool isAcceptableAddress(const QString& address);

private:
    struct SocketDeleter {
        void operator()(QWebSocket* socket) const;
    };
    using SocketPtr = std::unique_ptr<QWebSocket, SocketDeleter>;

    void observe(const char* name, NotificationCenter::Handler handler);
    void registerObservers();
    // Sends on the connection when it is open; `what` names the frame in the log, never its text.
    bool sendFrame(const QString& frame, const QString& what);
    enum class Delivery { WhenOpen, Once };
    // Sends a frame built from the login; not sent without a login or with an empty addressee
    // (the login field named by `addressee`, when given). A frame sent once waits for the open.
    void sendFromLogin(const QString& what, QString RTMModel::*addressee,
                       const std::function<QString(const RTMModel&)>& build, Delivery delivery = Delivery::WhenOpen);
    // Sends the frame when the channel is open; otherwise drops it, or keeps it for the open.
    void deliver(const QString& what, const QString& frame, Delivery delivery);
    void sendWaitingFrames();
    // Gives the connection up when it is still not open after `left` more of the time-out.
    void armOpenTimeout(QWebSocket* socket, Duration left);

    void onOpened(QWebSocket* socket);
    void onFailedOrClosed(QWebSocket* socket, const QString& why);
    void onOpenTimedOut(QWebSocket* socket);
    void onText(QWebSocket* socket, const QString& message);
    // Ends the current connection: its reports are ignored from now on.
    void discardSocket(bool graceful);

    QString m_serverIpString;
    SocketPtr m_socket;
    VZWebSocketDelegate* m_delegate = nullptr;
    std::shared_ptr<RTMModel> m_rtmModel;
    bool m_autoReconnect = false;
    QString m_rtmUuid;
    TaskHandle m_heatBeat;
    TaskHandle m_firstBeat;
    TaskHandle m_reconnect;
    TaskHandle m_openTimeout;
    std::vector<ObserverToken> m_observers;
    struct WaitingFrame {
        QString what;
        QString frame;
    };
    std::vector<WaitingFrame> m_waitingFrames;
};

}  // namespace velmora
