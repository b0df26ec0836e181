#include "Standin.h"

#include "ControlServer.h"
#include "FaceCheckEndpoints.h"
#include "GatewayServer.h"
#include "MediaRoomHost.h"
#include "MessagingServer.h"

#include <QDateTime>
#include <QJsonArray>

#include <utility>

namespace velmora::standin {

Standin::Standin(Settings settings, StandinLog log, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_log(std::move(log)),
      m_signatures(m_settings.salt),
      m_recorder(m_settings.stateDir),
      m_faceCheck(std::make_unique<FaceCheckEndpoints>(m_settings.scenario, m_log)),
      m_gateway(std::make_unique<GatewayServer>(m_settings.scenario, m_signatures, m_tokens, m_recorder, m_log)),
      m_messaging(std::make_unique<MessagingServer>(m_tokens, m_recorder, m_log))
{
    m_gateway->addRoutes(m_faceCheck->routes());
    m_gateway->onExamCountdownAsked([this](const QString& paperId) {
        // take removes the entry, so only the first question moves the opening; an unregistered
        // paper or a zero delay leaves it as it was.
        if (const auto delay = m_opensAfterFirstAsk.take(paperId); delay.count() > 0)
            setPaperOpensAt(paperId, QDateTime::currentMSecsSinceEpoch() + delay.count());
    });
}

Standin::~Standin() = default;

bool Standin::start(QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_recorder.prepare(error))
        return false;
    if (m_settings.mediaRoom) {
        // The room's start data is the "data" object of the scenario's reply for
        // examinee/api/trtc/auth, empty when the scenario has none.
        m_media = std::make_unique<MediaRoomHost>(
            m_settings.scenario.replies.value(QStringLiteral("examinee/api/trtc/auth")).value(QStringLiteral("data")).toObject(),
            m_settings.stateDir);
        if (!m_media->start(error))
            return false;
        m_gateway->serveRoomCredentials([media = m_media.get()] { return media->credentials(); });
    }
    // A result of 0 means the listener did not open; with port 0 asked, the real free port is read
    // later through httpPort and wsPort.
    if (m_gateway->listen(m_settings.httpPort) == 0)
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1 (gateway)").arg(m_settings.httpPort));
    if (m_messaging->listen(m_settings.wsPort) == 0)
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1 (messaging)").arg(m_settings.wsPort));
    // The default path is derived from the gateway's actual port, so it can only be chosen after
    // the gateway listens; a sender given --control-port computes the same path.
    const QString socket = m_settings.controlSocket.isEmpty() ? ControlServer::socketPathFor(m_gateway->port())
                                                              : m_settings.controlSocket;
    m_control = std::make_unique<ControlServer>(socket, *m_messaging, m_settings.scenario.invigilatorId, m_log);
    return m_control->listen(error);
}

bool Standin::setPaperOpensAt(const QString& paperId, qint64 millis)
{
    QJsonObject& exam = m_settings.scenario.exam;
    QJsonArray papers = exam.value(QStringLiteral("papers")).toArray();
    for (qsizetype i = 0; i < papers.size(); ++i) {
        QJsonObject paper = papers.at(i).toObject();
        const QJsonValue id = paper.value(QStringLiteral("paperId"));
        // Numeric ids compare as integer text, so paperId 42 matches "42"; only the first matching
        // paper changes.
        if ((id.isString() ? id.toString() : QString::number(id.toInteger())) != paperId)
            continue;
        paper.insert(QStringLiteral("opensAt"), millis);
        // JSON values are copies, so the edited paper goes back into the array and the array back
        // into exam.
        papers.replace(i, paper);
        exam.insert(QStringLiteral("papers"), papers);
        return true;
    }
    return false;
}

bool Standin::openPaperAfterFirstAsk(const QString& paperId, std::chrono::milliseconds delay)
{
    // Until that first question the paper stays closed.
    if (!setPaperOpensAt(paperId, QDateTime::currentMSecsSinceEpoch() + 24LL * 3600 * 1000))
        return false;
    m_opensAfterFirstAsk.insert(paperId, delay);
    return true;
}

quint16 Standin::httpPort() const
{
    return m_gateway->port();
}

quint16 Standin::wsPort() const
{
    return m_messaging->port();
}

QString Standin::controlSocketPath() const
{
    return m_control ? m_control->socketPath() : QString();
}

}  // namespace velmora::standin
