/*
 * Helpers shared by the messaging tests: a loopback ws deployment, JSON object parsing, and a
 * short real-time wait on the event loop.
 */
#include "MessagingTestSupport.h"

#include <QEventLoop>
#include <QTimer>

namespace velmora::test {

DeploymentConfig loopbackDeployment(const QString& messagingHost)
{
    DeploymentConfig config = SignedGateway::config(QStringLiteral("https://gw.test/"), QStringLiteral("salt"));
    config.messagingScheme = QStringLiteral("ws");
    config.messagingHost = messagingHost;
    return config;
}

QJsonObject parseObject(const QString& text)
{
    // Malformed text or a non-object document gives an empty QJsonObject, so field checks then
    // fail instead of crashing.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

void quietPeriod()
{
    QEventLoop loop;
    // This is 150 ms of real time, not virtual time.
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace velmora::test
