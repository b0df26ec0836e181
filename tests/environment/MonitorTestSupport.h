#pragma once

#include "common/InlineExecutor.h"
#include "environment/MonitorHost.h"
#include "network/gateway/GatewayBackend.h"
#include "runtime/UuidSource.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::test {

// Answers the forbidden-list request with a scripted body and every POST with success; the answer
// arrives on a later loop turn, as from the network.
class ScriptedGateway final : public GatewayBackend {
public:
    struct Request {
        HttpMethod method;
        QString url;
        QJsonObject body;
    };

    void send(HttpMethod method, const QString& url, const Headers&, const QByteArray& body, BodyCallback onBody,
              ErrorCallback) override
    {
        requests.push_back({method, url, QJsonDocument::fromJson(body).object()});
        const QByteArray answer = url.contains(QLatin1String("software/forbidden")) ? listReply : QByteArray(R"({"code":200})");
        QMetaObject::invokeMethod(QCoreApplication::instance(), [onBody, answer] { onBody(answer); }, Qt::QueuedConnection);
    }
    void cancelAll() override {}

    std::vector<Request> requestsTo(const QString& path) const
    {
        std::vector<Request> found;
        for (const Request& request : requests)
            if (request.url.contains(path))
                found.push_back(request);
        return found;
    }

    QByteArray listReply = R"({"code":200,"data":[]})";
    std::vector<Request> requests;
};

struct Alert {
    QString title;
    QString content;
    QString imageName;
    qint64 num;
};

class RecordingHost final : public MonitorHost {
public:
    void showAlert(const QString& title, const QString& content, const QString& imageName, qint64 num) override
    {
        alerts.push_back({title, content, imageName, num});
    }
    std::optional<QString> joinedPaperType() const override { return paperType; }
    QString teamGroup() const override { return QStringLiteral("group-7"); }
    void sendChannelMessage(const QString& frame) override { frames << frame; }

    std::optional<QString> paperType;
    std::vector<Alert> alerts;
    QStringList frames;
};

class FixedUuid final : public UuidSource {
public:
    QUuid generate() const override { return QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")); }
};

// Lets queued main-thread hops run; bounded.
inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

}  // namespace velmora::test
