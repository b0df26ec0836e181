/*
 * Runs one WebSocket connection at a time to the messaging server and keeps it up.
 * connectWebSocket switches reconnection on and calls initWebSocket. initWebSocket refuses
 * addresses other than wss or loopback ws, bounds incoming sizes, ties each socket signal to a
 * handler that first checks that the socket is still the current one, arms a stepped open
 * time-out, and opens. On open the client starts the heartbeat, sends an auth frame built from the
 * login, and flushes waiting frames; a failure, close or time-out schedules a single reopen. Send
 * requests arrive as notifications and pass through deliver, which sends, drops or queues each
 * frame according to its Delivery mode.
 */
#include "network/messaging/VZWebSocket.h"

#include "models/RTMModel.h"
#include "network/gateway/NetRequestClass.h"
#include "network/messaging/MessagingFrames.h"
#include "network/messaging/VZWebSocketDelegate.h"
#include "runtime/Console.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "runtime/UuidSource.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// How long a closing connection may take to say goodbye before it is cut.
constexpr Duration kCloseGrace{5000};

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The address without its path or query, for log lines.
QString displayAddress(const QString& address)
{
    const QUrl url(address);
    // Path, query and user info are stripped, so a token carried in any of them does not reach the
    // log line.
    return url.isValid() ? url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                         : QStringLiteral("(invalid)");
}

}  // namespace

void VZWebSocket::SocketDeleter::operator()(QWebSocket* socket) const
{
    // Reports of a connection may still be on their way up the stack; delete on a later turn.
    socket->deleteLater();
}

VZWebSocket::VZWebSocket(const QString& serverIp, QObject* parent)
    : QObject(parent), m_serverIpString(serverIp.isEmpty() ? QStringLiteral("ws://") : serverIp)
{
    // Observers are registered at construction, so a client that has not opened yet still queues
    // the frames that are sent only once.
    registerObservers();
}

VZWebSocket::~VZWebSocket()
{
    // Reconnection goes off before the socket is ended; an open socket is closed with a goodbye
    // rather than aborted.
    m_autoReconnect = false;
    destoryHeartbeat();
    discardSocket(true);
}

bool VZWebSocket::isAcceptableAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("wss"))
        return true;
    return scheme == QLatin1String("ws") && isLoopbackHost(url.host());
}

int VZWebSocket::readyState() const
{
    if (!m_socket)
        return 3;
    // HostLookup, Connecting and any other state fall to 0, so a handshake under way counts as
    // connecting.
    switch (m_socket->state()) {
    case QAbstractSocket::ConnectedState:
        return 1;
    case QAbstractSocket::ClosingState:
        return 2;
    case QAbstractSocket::UnconnectedState:
        return 3;
    default:
        return 0;
    }
}

void VZWebSocket::observe(const char* name, NotificationCenter::Handler handler)
{
    // Each token is kept in m_observers for the life of the client.
    m_observers.push_back(NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(name),
                                                                          std::move(handler), this));
}

void VZWebSocket::registerObservers()
{
    observe("send_message_to_rtm_group", [this](const Notification&) {
        // joingroup names no addressee field (nullptr), so only a login is required.
        sendFromLogin(QStringLiteral("joingroup"), nullptr, frames::joinGroup, Delivery::Once);
    });
    observe("send_message_to_rtm_group", [](const Notification&) { Console::line(QString()); });
    observe("send_message_to_rtm_cmd", [this](const Notification& n) {
        // roomAndUser is captured by reference; this is valid because the builder runs inside
        // sendFromLogin before the handler returns.
        const QString roomAndUser = n.object.toString();
        sendFromLogin(
            QStringLiteral("handup"), &RTMModel::teamGroup,
            [&](const RTMModel& login) { return frames::handUp(login, roomAndUser); }, Delivery::Once);
    });
    observe("send_message_to_rtm_cmd_cancel", [this](const Notification&) {
        sendFromLogin(QStringLiteral("handoff"), &RTMModel::teamGroup, frames::handDown, Delivery::Once);
    });
    observe("send_message_to_rtm_lianmaied", [this](const Notification&) {
        // linkmiced uses the default WhenOpen delivery, so it is dropped while the channel is
        // down.
        sendFromLogin(QStringLiteral("linkmiced"), &RTMModel::teamGroup, frames::linkMicReceived);
    });
    observe("send_message_to_rtm", [this](const Notification& n) {
        // Only a QString object is accepted; a byte array or a number is dropped rather than
        // converted.
        if (n.object.typeId() != QMetaType::QString) {
            VLOG_WARN(QStringLiteral("channel: a ready frame that is not text was dropped"));
            return;
        }
        // A missing or false sentOnce means WhenOpen.
        const bool once = n.userInfo.value(QString::fromLatin1(kSentOnceKey)).toBool();
        deliver(QStringLiteral("ready frame"), n.object.toString(), once ? Delivery::Once : Delivery::WhenOpen);
    });
    observe("send_ban_message_to_rtm", [this](const Notification&) {
        sendFromLogin(QStringLiteral("ban"), &RTMModel::teamGroup, frames::suspectedViolation, Delivery::Once);
    });
    observe("send_gameover_message_to_rtm", [this](const Notification&) {
        // gameover requires secondId rather than teamGroup as its addressee, and it is dropped
        // when the channel is not open.
        sendFromLogin(QStringLiteral("gameover"), &RTMModel::secondId, frames::examOver);
    });
    observe("websocket_edit_teamGroup", [this](const Notification& n) {
        if (!m_rtmModel)
            return;
        const QString group = n.object.canConvert<QString>() ? n.object.toString() : QString();
        if (group.isEmpty()) {
            VLOG_WARN(QStringLiteral("channel: a group change without a group id was ignored"));
            return;
        }
        m_rtmModel->teamGroup = group;
    });
    // A change in reachability may close the socket or schedule a reopen.
    observe("VZNOTICE_NETWORK_STATUS_CHANGED", [this](const Notification&) { handleNetWorkStatusChanged(); });
}

void VZWebSocket::connectWebSocket()
{
    // Set before initWebSocket, so a failure of the very first open is also retried.
    m_autoReconnect = true;
    initWebSocket();
}

void VZWebSocket::initWebSocket()
{
    // A socket that is already connecting or open is kept; the reopen path discards it before
    // calling here.
    if (m_socket)
        return;
    if (!isAcceptableAddress(m_serverIpString)) {
        // Plain ws would carry the channel token in the clear; only this machine may be reached so.
        VLOG_ERROR(QStringLiteral("channel: refusing to open %1 (wss required, ws only to this machine)")
                       .arg(displayAddress(m_serverIpString)));
        // No reopen is scheduled here, so a refused address leaves the client idle.
        return;
    }
    m_socket.reset(new QWebSocket);
    QWebSocket* socket = m_socket.get();
    // Without a bound a single frame is buffered whole, whatever its size.
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    // Every report names its connection, so that reports of a replaced one can be told apart.
    connect(socket, &QWebSocket::connected, this, [this, socket] { onOpened(socket); });
    connect(socket, &QWebSocket::disconnected, this,
            [this, socket] { onFailedOrClosed(socket, QStringLiteral("closed")); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
                // An error may be followed by disconnected for the same socket; the second
                // reConnect finds a reopen already pending and returns.
                onFailedOrClosed(socket, QStringLiteral("failed: %1").arg(socket->errorString()));
            });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& message) { onText(socket, message); });
    // Binary frames are logged and otherwise ignored.
    connect(socket, &QWebSocket::binaryMessageReceived, this, [](const QByteArray& message) {
        VLOG_INFO(QStringLiteral("channel: binary frame of %1 bytes ignored").arg(message.size()));
    });
    connect(socket, &QWebSocket::pong, this, [](quint64 elapsed, const QByteArray&) {
        Console::line(QStringLiteral("websocket pong %1 ms").arg(elapsed));
    });

    QNetworkRequest request{QUrl(m_serverIpString)};
    // The handshake has no time-out of its own in this Qt version.
    armOpenTimeout(socket, kOpenTimeout);
    VLOG_INFO(QStringLiteral("channel: opening %1").arg(displayAddress(m_serverIpString)));
    socket->open(request);
}

void VZWebSocket::closeWebSocket()
{
    m_autoReconnect = false;
    // Clearing the flag and cancelling the pending reopen together keep the client closed; a
    // reopen task that is already running checks the flag as well.
    m_reconnect.cancel();
    if (!m_waitingFrames.empty())
        VLOG_INFO(QStringLiteral("channel: closed; %1 waiting frames dropped").arg(m_waitingFrames.size()));
    m_waitingFrames.clear();
    close();
}

void VZWebSocket::close()
{
    destoryHeartbeat();
    discardSocket(true);
}

void VZWebSocket::sendMsg(const QString& message)
{
    // The ready state is printed before every send, including sends that are then dropped.
    Console::line(QStringLiteral("websocket readyState %1").arg(readyState()));
    sendFrame(message, QStringLiteral("frame"));
}

bool VZWebSocket::sendFrame(const QString& frame, const QString& what)
{
    if (!isOpen()) {
        VLOG_INFO(QStringLiteral("channel: not open, %1 dropped").arg(what));
        return false;
    }
    m_socket->sendTextMessage(frame);
    return true;
}

void VZWebSocket::sendFromLogin(const QString& what, QString RTMModel::*addressee,
                                const std::function<QString(const RTMModel&)>& build, Delivery delivery)
{
    // A frame without its addressee would reach nobody the server knows; say so instead.
    if (!m_rtmModel || (addressee && ((*m_rtmModel).*addressee).isEmpty())) {
        VLOG_WARN(QStringLiteral("channel: no messaging login or addressee, %1 not sent").arg(what));
        return;
    }
    // The frame is built only after the checks, from the current login; a queued frame keeps the
    // values it had when it was asked for.
    deliver(what, build(*m_rtmModel), delivery);
}

void VZWebSocket::deliver(const QString& what, const QString& frame, Delivery delivery)
{
    if (isOpen()) {
        sendFrame(frame, what);
        return;
    }
    if (delivery == Delivery::WhenOpen) {
        VLOG_INFO(QStringLiteral("channel: not open, %1 dropped").arg(what));
        return;
    }
    // Nothing asks for this frame again: without it the invigilators never hear of it.
    VLOG_INFO(QStringLiteral("channel: not open yet, %1 leaves once it is").arg(what));
    // Queued frames are finished text: a hand-up asked for before the open leaves after auth with
    // the group it had at the time of asking.
    m_waitingFrames.push_back({what, frame});
}

void VZWebSocket::sendWaitingFrames()
{
    // std::exchange empties the queue before sending starts; if the channel stops being open
    // partway through, sendFrame drops the rest.
    for (const WaitingFrame& waiting : std::exchange(m_waitingFrames, {}))
        sendFrame(waiting.frame, waiting.what);
}

void VZWebSocket::startHeartbeat()
{
    // Cancelling the earlier beats first ensures that a reopen never runs two schedules at once.
    destoryHeartbeat();
    Scheduler& scheduler = Scheduler::shared();
    // The first beat leaves on the next turn, right after the auth frame.
    m_firstBeat = scheduler.post(this, [this] { heartbeatAction(); });
    m_heatBeat = scheduler.every(kHeartbeatInterval, this, [this] { heartbeatAction(); });
}

void VZWebSocket::destoryHeartbeat()
{
    m_firstBeat.cancel();
    m_heatBeat.cancel();
    m_firstBeat = {};
    m_heatBeat = {};
}

void VZWebSocket::heartbeatAction()
{
    // A beat that falls while the socket is connecting or closing is skipped, and the schedule
    // keeps running.
    if (!isOpen())
        return;
    m_socket->sendTextMessage(QString::fromLatin1(frames::kHeartbeat));
    Console::line(QStringLiteral("websocket heartbeat"));
}

void VZWebSocket::reConnect()
{
    // At most one reopen is pending at a time: an error followed by a disconnect of the same
    // socket gives one reopen 1 s later.
    if (!m_autoReconnect || m_reconnect.isActive())
        return;
    m_reconnect = Scheduler::shared().after(kReconnectDelay, this, [this] {
        if (!m_autoReconnect)
            return;
        // initWebSocket does nothing while m_socket is set, so whatever remains of the old
        // connection is aborted first.
        discardSocket(false);
        initWebSocket();
    });
}

void VZWebSocket::handleNetWorkStatusChanged()
{
    // When the network is unreachable the socket is dropped but m_autoReconnect stays on; the next
    // change back to reachable finds state 3 and reopens.
    if (!NetRequestClass::judgeNetWorkReachability()) {
        close();
        return;
    }
    // State 2 (closing) or 3 (closed or no socket) triggers a reopen; a connecting or open socket
    // is left alone.
    if (readyState() >= 2)
        reConnect();
}

void VZWebSocket::onOpened(QWebSocket* socket)
{
    // Reports from a socket that has been replaced stop here.
    if (socket != m_socket.get())
        return;
    m_openTimeout.cancel();
    // The heartbeat starts even when no auth can be sent.
    startHeartbeat();
    switch (readyState()) {
    case 1: {
        if (!m_rtmModel) {
            VLOG_WARN(QStringLiteral("channel: open without a messaging login; no auth sent"));
            return;
        }
        // Each auth gets a new id, which rtm_uuid() reports afterwards.
        m_rtmUuid = UuidSource::nextAnnounced();
        socket->sendTextMessage(frames::auth(m_rtmUuid, *m_rtmModel));
        VLOG_INFO(QStringLiteral("channel: open, auth %1 sent").arg(m_rtmUuid));
        // Waiting frames leave only after auth, so on a new connection they never come before the
        // login.
        sendWaitingFrames();
        break;
    }
    case 0:
        Console::line(QStringLiteral("正在连接中，重连后其他方法会去自动同步数据"));
        break;
    default:
        break;
    }
}

void VZWebSocket::onFailedOrClosed(QWebSocket* socket, const QString& why)
{
    if (socket != m_socket.get())
        return;
    m_openTimeout.cancel();
    VLOG_INFO(QStringLiteral("channel: connection %1").arg(why));
    // reConnect decides whether a reopen follows; nothing is scheduled after closeWebSocket.
    reConnect();
}

void VZWebSocket::armOpenTimeout(QWebSocket* socket, Duration left)
{
    // One step per turn of the loop: a step that comes late because the loop was held counts as one
    // step, however long the hold, so the connection still gets its time once the loop runs again.
    const Duration step = std::min(left, kOpenTimeoutStep);
    // With a 10 s time-out and 1 s steps the chain has ten steps; a last step shorter than
    // kOpenTimeoutStep is taken as it is.
    m_openTimeout = Scheduler::shared().after(step, this, [this, socket, rest = left - step] {
        // rest is captured by value at each step; when it reaches 0 the chain ends in
        // onOpenTimedOut.
        if (rest > Duration{0})
            armOpenTimeout(socket, rest);
        else
            onOpenTimedOut(socket);
    });
}

void VZWebSocket::onOpenTimedOut(QWebSocket* socket)
{
    // Only a socket that is still connecting is given up; one that opened in the meantime was
    // handled in onOpened.
    if (socket != m_socket.get() || readyState() != 0)
        return;
    VLOG_WARN(QStringLiteral("channel: no answer within %1 s").arg(kOpenTimeout.count() / 1000));
    // The socket is aborted rather than closed, because there is no open connection to say goodbye
    // on; a single reopen is then scheduled.
    discardSocket(false);
    reConnect();
}

void VZWebSocket::onText(QWebSocket* socket, const QString& message)
{
    // Text is dropped when there is no delegate or when the socket has been replaced.
    if (socket != m_socket.get() || !m_delegate)
        return;
    m_delegate->vzWebSocketDidReceiveMessage(message);
}

void VZWebSocket::discardSocket(bool graceful)
{
    m_openTimeout.cancel();
    if (!m_socket)
        return;
    // release() takes the socket out of m_socket, so the deleter does not run; the paths below
    // delete it instead.
    QWebSocket* socket = m_socket.release();
    // Cutting every signal to this first means the close below cannot reach onFailedOrClosed and
    // schedule a reopen.
    disconnect(socket, nullptr, this, nullptr);
    // When the end is not graceful or the socket is not connected, the socket is aborted and
    // deleted at once.
    if (!graceful || socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Say goodbye, then go; a peer that never answers the close is cut after a grace period.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    // With kCloseGrace at 5000 ms, a peer that stays silent after the close is aborted 5 s later.
    Scheduler::shared().after(kCloseGrace, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // close() is called last, after both clean-up paths are armed, so a quick disconnected is not
    // missed.
    socket->close();
}

}  // namespace velmora
