/*
 * A loopback WebSocket server that speaks enough of the Janus protocol for the video room plugin
 * to let a JanusRtcEngine create a session, join as publisher, subscribe and publish. It holds one
 * client at a time. create and attach get sequential ids, plugin messages are acknowledged and
 * then answered by kind, and anything else gets a bare ack. Tests drive the feed with publish and
 * withdraw, and read back subscriber joins, answered handles and offers received. The SDP it sends
 * names a loopback address where nothing listens, so the client's connectivity checks never
 * succeed.
 */
#include "ScriptedGateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace velmora::test {
namespace {

// The subprotocol the server advertises to connecting clients.
const QString kProtocol = QStringLiteral("janus-protocol");
// A fixed fingerprint, placed in every session head.
const QString kFingerprint = QStringLiteral(
    "sha-256 3A:1F:09:C4:5E:77:B2:68:D0:4A:93:E1:2C:5B:F6:8D:71:0E:AB:36:C9:54:2F:E8:17:9D:62:B0:4C:F3:85:1A");
// The gateway's side of the connection: nothing listens there, so the client's checks go
// unanswered, as when the gateway is slow to reach.
const QString kCredentialsAndCandidate = QStringLiteral(
    "c=IN IP4 127.0.0.2\r\n"
    "a=rtcp-mux\r\n"
    "a=ice-ufrag:Vx3k\r\n"
    "a=ice-pwd:0123456789abcdefghijkl\r\n"
    "a=ice-options:trickle\r\n"
    "a=candidate:1 1 udp 2015363327 127.0.0.2 40000 typ host\r\n"
    "a=end-of-candidates\r\n");

// Session-level lines shared by the offer and the answers; the BUNDLE group lists the mids in the
// order given, for example "0 1" for the subscription offer.
QString sessionHead(const QStringList& mids)
{
    return QStringLiteral("v=0\r\no=- 1700000000000000 1 IN IP4 127.0.0.2\r\ns=VideoRoom 1234\r\nt=0 0\r\n"
                          "a=group:BUNDLE %1\r\na=fingerprint:%2\r\na=msid-semantic: WMS *\r\n")
        .arg(mids.join(QLatin1Char(' ')), kFingerprint);
}

// A subscription offer as the video room makes one: the publisher's sound and picture.
QString subscriptionOffer()
{
    // Audio is mid 0 with opus as payload 111, and video is mid 1 with VP8 as payload 96; these
    // mids match the stream entries in publisherEntry.
    const QString audio = QStringLiteral(
        "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=sendonly\r\na=mid:0\r\na=setup:actpass\r\na=rtpmap:111 opus/48000/2\r\n"
        "a=msid:janus janusa0\r\na=ssrc:1111 cname:janus\r\n");
    const QString video = QStringLiteral(
        "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=sendonly\r\na=mid:1\r\na=setup:actpass\r\na=rtpmap:96 VP8/90000\r\n"
        "a=rtcp-fb:96 nack\r\na=rtcp-fb:96 nack pli\r\na=msid:janus janusv1\r\na=ssrc:2222 cname:janus\r\n");
    // Each media section is followed by the same ICE credentials and candidate block.
    return sessionHead({QStringLiteral("0"), QStringLiteral("1")}) + audio + kCredentialsAndCandidate + video
           + kCredentialsAndCandidate;
}

// Takes every section of the client's offer with its first format, as the video room would.
QString answerFor(const QString& offer)
{
    // One entry per m= line: the media kind, its first payload type, its mid, and the rtpmap line
    // for that payload type.
    struct Section {
        QString kind;
        QString format;
        QString mid;
        QString rtpmap;
    };
    QList<Section> sections;
    for (const QString& line : offer.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("m="))) {
            // For "m=video 9 UDP/TLS/RTP/SAVPF 96 97" the words are video, 9, the profile and then
            // 96, so index 3 is the first format; value returns empty when the line is short.
            const QStringList words = line.mid(2).split(QLatin1Char(' '));
            sections.append({words.value(0), words.value(3), {}, {}});
        } else if (!sections.isEmpty() && line.startsWith(QStringLiteral("a=mid:"))) {
            // Attribute lines before the first m= line are ignored.
            sections.last().mid = line.mid(6);
        } else if (!sections.isEmpty() && line.startsWith(QStringLiteral("a=rtpmap:") + sections.last().format + QLatin1Char(' '))) {
            // The match includes a trailing space, so the format 96 does not match an
            // "a=rtpmap:960" line.
            sections.last().rtpmap = line;
        }
    }
    QStringList mids;
    QString media;
    for (const Section& section : sections) {
        mids << section.mid;
        // Each section is answered recvonly with setup active, echoing its first format and rtpmap
        // line; a section without an rtpmap line gets an empty line in its place.
        media += QStringLiteral("m=%1 9 UDP/TLS/RTP/SAVPF %2\r\na=recvonly\r\na=mid:%3\r\na=setup:active\r\n%4\r\n")
                     .arg(section.kind, section.format, section.mid, section.rtpmap)
                 + kCredentialsAndCandidate;
    }
    return sessionHead(mids) + media;
}

QString textOf(const QJsonObject& message)
{
    // Compact JSON, one text message per object.
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

}  // namespace

ScriptedGateway::ScriptedGateway() : m_server(QStringLiteral("scripted gateway"), QWebSocketServer::NonSecureMode)
{
    m_server.setSupportedSubprotocols({kProtocol});
    // No port is given, so the server picks a free one and url reads it back.
    m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")));
    connect(&m_server, &QWebSocketServer::newConnection, this, &ScriptedGateway::connectedClient);
}

QUrl ScriptedGateway::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(m_server.serverPort()));
}

void ScriptedGateway::connectedClient()
{
    // A new connection replaces the previous client and resets the session and publisher handle,
    // so a reconnecting engine starts from zero.
    m_client.reset(m_server.nextPendingConnection());
    m_session = 0;
    m_publisherHandle = 0;
    QWebSocket* client = m_client.get();
    connect(client, &QWebSocket::textMessageReceived, this, &ScriptedGateway::received);
    // The comparison with the captured socket keeps a late disconnect of a replaced socket from
    // dropping the current one; release plus deleteLater avoids deleting the socket inside its own
    // signal.
    connect(client, &QWebSocket::disconnected, this, [this, client] {
        if (m_client.get() == client)
            m_client.release()->deleteLater();
    });
}

void ScriptedGateway::send(QJsonObject message)
{
    // Messages are dropped while no client is connected.
    if (!m_client)
        return;
    // Every outgoing message carries the current session id, which is 0 before create.
    message.insert(QStringLiteral("session_id"), m_session);
    m_client->sendTextMessage(textOf(message));
}

void ScriptedGateway::ack(const QJsonObject& request)
{
    send({{QStringLiteral("janus"), QStringLiteral("ack")}, {QStringLiteral("transaction"), request.value(QStringLiteral("transaction"))}});
}

// Events are shaped as the video room plugin sends them; transaction and jsep are added only when
// given, so unsolicited events such as publish carry neither.
void ScriptedGateway::sendEvent(qint64 sender, const QString& transaction, const QJsonObject& data, const QJsonObject& jsep)
{
    QJsonObject message{{QStringLiteral("janus"), QStringLiteral("event")},
                        {QStringLiteral("sender"), sender},
                        {QStringLiteral("plugindata"),
                         QJsonObject{{QStringLiteral("plugin"), QStringLiteral("janus.plugin.videoroom")}, {QStringLiteral("data"), data}}}};
    if (!transaction.isEmpty())
        message.insert(QStringLiteral("transaction"), transaction);
    if (!jsep.isEmpty())
        message.insert(QStringLiteral("jsep"), jsep);
    send(message);
}

QJsonObject ScriptedGateway::publisherEntry() const
{
    return {{QStringLiteral("id"), QString::fromLatin1(kPublisher)},
            {QStringLiteral("display"), QString::fromLatin1(kPublisher)},
            {QStringLiteral("streams"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("audio")}, {QStringLiteral("mid"), QStringLiteral("0")}},
                                                   QJsonObject{{QStringLiteral("type"), QStringLiteral("video")}, {QStringLiteral("mid"), QStringLiteral("1")}}}}};
}

// Announces the feed to the publisher's handle; withdrawAtOnce makes the next subscriber join
// withdraw the feed right after its offer.
void ScriptedGateway::publish(bool withdrawAtOnce)
{
    // With m_published set, a later publisher join lists the feed in its joined event.
    m_published = true;
    m_withdrawAtOnce = withdrawAtOnce;
    sendEvent(m_publisherHandle, {}, {{QStringLiteral("videoroom"), QStringLiteral("event")}, {QStringLiteral("publishers"), QJsonArray{publisherEntry()}}});
}

void ScriptedGateway::withdraw()
{
    m_published = false;
    sendEvent(m_publisherHandle, {}, {{QStringLiteral("videoroom"), QStringLiteral("event")}, {QStringLiteral("unpublished"), QString::fromLatin1(kPublisher)}});
}

void ScriptedGateway::received(const QString& text)
{
    const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString kind = request.value(QStringLiteral("janus")).toString();
    const QJsonValue transaction = request.value(QStringLiteral("transaction"));
    if (kind == QStringLiteral("create") || kind == QStringLiteral("attach")) {
        // create and attach share one counter, so the ids are unique across sessions and handles;
        // only create sets the session id.
        const qint64 id = m_nextId++;
        if (kind == QStringLiteral("create"))
            m_session = id;
        send({{QStringLiteral("janus"), QStringLiteral("success")}, {QStringLiteral("transaction"), transaction},
              {QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), id}}}});
        return;
    }
    if (kind == QStringLiteral("message")) {
        message(request);
        return;
    }
    // keepalive, trickle, detach, destroy
    ack(request);
}

void ScriptedGateway::message(const QJsonObject& request)
{
    const qint64 handle = request.value(QStringLiteral("handle_id")).toInteger();
    const QString transaction = request.value(QStringLiteral("transaction")).toString();
    const QJsonObject body = request.value(QStringLiteral("body")).toObject();
    const QString what = body.value(QStringLiteral("request")).toString();
    // Every message is acknowledged first, and any event answering it carries the same
    // transaction.
    ack(request);
    if (what == QStringLiteral("join") && body.value(QStringLiteral("ptype")).toString() == QStringLiteral("publisher")) {
        // A publisher join records the handle that publish and withdraw send to, and lists the
        // feed if it is already published.
        m_publisherHandle = handle;
        sendEvent(handle, transaction,
              {{QStringLiteral("videoroom"), QStringLiteral("joined")},
               {QStringLiteral("publishers"), m_published ? QJsonArray{publisherEntry()} : QJsonArray{}}});
    } else if (what == QStringLiteral("join")) {
        // Any other join is a subscription: it is counted, remembered, and answered with the offer
        // from subscriptionOffer.
        ++m_subscriberJoins;
        m_lastSubscriber = handle;
        sendEvent(handle, transaction, {{QStringLiteral("videoroom"), QStringLiteral("attached")}},
              {{QStringLiteral("type"), QStringLiteral("offer")}, {QStringLiteral("sdp"), subscriptionOffer()}});
        // When withdrawal at once was requested, the feed is withdrawn right behind the offer,
        // while the client is still making its answer.
        if (m_withdrawAtOnce)
            withdraw();
    } else if (what == QStringLiteral("start")) {
        // start carries the client's answer, so the handle now counts as answered.
        m_answered.insert(handle);
    } else if (what == QStringLiteral("configure")) {
        // configure carries the client's publishing offer; the answer is built from it by
        // answerFor, and any other request gets the ack alone.
        ++m_offers;
        const QString offer = request.value(QStringLiteral("jsep")).toObject().value(QStringLiteral("sdp")).toString();
        sendEvent(handle, transaction, {{QStringLiteral("videoroom"), QStringLiteral("event")}, {QStringLiteral("configured"), QStringLiteral("ok")}},
              {{QStringLiteral("type"), QStringLiteral("answer")}, {QStringLiteral("sdp"), answerFor(offer)}});
    }
}

}  // namespace velmora::test
