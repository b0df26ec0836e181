#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace velmora::test {

// Speaks just enough of the gateway's video room for one client at a time: the session, its
// handles, the join, one remote publisher whose feed it offers and withdraws at the test's word,
// and an answer to the client's own offer. Every offer it makes is the same.
class ScriptedGateway : public QObject {
public:
    static constexpr const char* kPublisher = "invigilator";

    ScriptedGateway();
    QUrl url() const;
    bool clientConnected() const { return m_client != nullptr; }

    // The remote user publishes: a client that wants the feed subscribes and gets the offer. With
    // withdrawAtOnce the feed is withdrawn right behind the offer, before any answer can come.
    void publish(bool withdrawAtOnce = false);
    // The feed is gone: the client ends its receiving peer.
    void withdraw();

    int subscriberJoins() const { return m_subscriberJoins; }
    bool answered(qint64 handle) const { return m_answered.contains(handle); }
    qint64 lastSubscriberHandle() const { return m_lastSubscriber; }
    int offersReceived() const { return m_offers; }

private:
    void connectedClient();
    void received(const QString& text);
    void message(const QJsonObject& request);
    void send(QJsonObject message);
    void ack(const QJsonObject& request);
    void sendEvent(qint64 sender, const QString& transaction, const QJsonObject& data, const QJsonObject& jsep = {});
    QJsonObject publisherEntry() const;

    QWebSocketServer m_server;
    std::unique_ptr<QWebSocket> m_client;
    qint64 m_session = 0;
    qint64 m_nextId = 1000;
    qint64 m_publisherHandle = 0;
    qint64 m_lastSubscriber = 0;
    bool m_published = false;
    bool m_withdrawAtOnce = false;
    int m_subscriberJoins = 0;
    int m_offers = 0;
    QSet<qint64> m_answered;
};

}  // namespace velmora::test
