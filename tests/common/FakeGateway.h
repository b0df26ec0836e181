#pragma once

#include "network/gateway/GatewayBackend.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>

#include <deque>

namespace velmora::test {

// A gateway transport that holds each request until the test answers it.
class FakeGateway final : public GatewayBackend {
public:
    struct Pending {
        QString url;
        BodyCallback onBody;
        ErrorCallback onFailure;
    };

    void send(HttpMethod, const QString& url, const Headers&, const QByteArray& body, BodyCallback onBody,
              ErrorCallback onFailure) override
    {
        urls << url;
        bodies << body;
        m_pending.push_back({url, std::move(onBody), std::move(onFailure)});
    }
    void cancelAll() override { m_pending.clear(); }

    bool hasPending() const { return !m_pending.empty(); }
    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    // Answers the oldest request with a body.
    void answer(const QByteArray& body) { take().onBody(body); }
    // Fails the oldest request (a refused connection unless told otherwise).
    void fail(int code = -1004) { take().onFailure(NetError{code, 0, QStringLiteral("fake failure")}); }

    QStringList urls;
    QList<QByteArray> bodies;

private:
    Pending take()
    {
        Pending next = std::move(m_pending.front());
        m_pending.pop_front();
        return next;
    }
    std::deque<Pending> m_pending;
};

// Lets queued main-thread hops run; bounded.
inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

}  // namespace velmora::test
