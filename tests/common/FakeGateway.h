#pragma once

#include "network/gateway/GatewayBackend.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::test {

// A gateway transport that records every request (in `sent`, which a test may clear) and holds it
// until the test answers it: the oldest one, or the oldest one to a path (without its leading slash).
class FakeGateway final : public GatewayBackend {
public:
    struct Request {
        HttpMethod method = HttpMethod::Get;
        QString url;
        Headers headers;
        QByteArray body;
        BodyCallback onBody;
        ErrorCallback onFailure;

        QString path() const { return QUrl(url).path().mid(1); }
        QUrlQuery query() const { return QUrlQuery(QUrl(url)); }
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };

    void send(HttpMethod method, const QString& url, const Headers& headers, const QByteArray& body,
              BodyCallback onBody, ErrorCallback onFailure) override
    {
        urls << url;
        bodies << body;
        Request request{method, url, headers, body, std::move(onBody), std::move(onFailure)};
        sent.push_back(request);
        if (autoAnswer) {
            if (const std::optional<QByteArray> reply = autoAnswer(request)) {
                // On a later loop turn, as from the network; never once this fake is gone.
                QMetaObject::invokeMethod(
                    m_answers.get(), [onBody = request.onBody, body = *reply] { onBody(body); },
                    Qt::QueuedConnection);
                return;
            }
        }
        m_open.push_back(std::move(request));
    }
    void cancelAll() override { m_open.clear(); }

    bool hasPending() const { return !m_open.empty(); }
    int pendingCount() const { return static_cast<int>(m_open.size()); }
    // Open requests to the path.
    int pending(const QString& path) const
    {
        int n = 0;
        for (const Request& r : m_open)
            n += r.path() == path;
        return n;
    }
    // Requests ever sent to the path.
    int count(const QString& path) const { return static_cast<int>(sentTo(path).size()); }
    QList<Request> sentTo(const QString& path) const
    {
        QList<Request> out;
        for (const Request& r : sent)
            if (r.path() == path)
                out << r;
        return out;
    }
    // The newest request to the path.
    const Request& last(const QString& path) const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->path() == path)
                return *it;
        }
        ADD_FAILURE() << "no request to " << path.toStdString();
        static const Request none;
        return none;
    }

    // Answers the oldest open request with a body.
    void answer(const QByteArray& body) { take(m_open.begin()).onBody(body); }
    // Fails the oldest open request (a refused connection unless told otherwise).
    void fail(int code = -1004) { take(m_open.begin()).onFailure(refusal(code)); }
    // Answers the oldest open request to the path; false when there is none.
    bool answer(const QString& path, const QByteArray& body)
    {
        return finish(path, [&](const Request& r) { r.onBody(body); });
    }
    bool answer(const QString& path, const QJsonObject& reply)
    {
        return answer(path, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    }
    bool fail(const QString& path)
    {
        return finish(path, [](const Request& r) { r.onFailure(refusal(-1004)); });
    }

    // When set and it gives a reply, the request is answered with it instead of being held.
    std::function<std::optional<QByteArray>(const Request&)> autoAnswer;
    // Runs after each answer or failure to a path (e.g. to let the reply's hops run).
    std::function<void()> afterAnswer;

    std::deque<Request> sent;
    QStringList urls;
    QList<QByteArray> bodies;

private:
    static NetError refusal(int code) { return NetError{code, 0, QStringLiteral("refused")}; }

    Request take(std::deque<Request>::iterator it)
    {
        Request request = std::move(*it);
        m_open.erase(it);
        return request;
    }
    template <typename Fn>
    bool finish(const QString& path, Fn fn)
    {
        for (auto it = m_open.begin(); it != m_open.end(); ++it) {
            if (it->path() == path) {
                fn(take(it));
                if (afterAnswer)
                    afterAnswer();
                return true;
            }
        }
        return false;
    }
    std::deque<Request> m_open;
    std::unique_ptr<QObject> m_answers = std::make_unique<QObject>();
};

// Lets queued main-thread hops run; bounded.
inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

}  // namespace velmora::test
