#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <optional>

namespace velmora::test {

// Asks a gateway's Admin API what it holds, as an operator would; each question waits for its
// answer on the event loop, a few seconds at most.
class JanusAdmin {
public:
    JanusAdmin(QUrl url, QString secret);

    // Every plugin handle of every session on the gateway; none when it does not answer.
    std::optional<int> handles();

private:
    std::optional<QJsonObject> ask(QJsonObject request);

    QUrl m_url;
    QString m_secret;
    QWebSocket m_socket;
    QList<QJsonObject> m_answers;
    int m_asked = 0;
};

}  // namespace velmora::test
