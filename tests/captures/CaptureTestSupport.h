#pragma once

#include "common/InlineExecutor.h"
#include "network/gateway/GatewayBackend.h"
#include "runtime/NotificationCenter.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace velmora::test {

// A report client that holds each request until the test answers it. The requests live in a shared
// log, so the test still reads them after handing the client to its owner.
class HeldReports final : public GatewayBackend {
public:
    struct Request {
        QString url;
        Headers headers;
        QByteArray body;
        BodyCallback onBody;
        ErrorCallback onFailure;
    };
    struct Log {
        std::vector<Request> sent;
        std::deque<size_t> open;
    };

    explicit HeldReports(std::shared_ptr<Log> log) : m_log(std::move(log)) {}

    void send(HttpMethod, const QString& url, const Headers& headers, const QByteArray& body, BodyCallback onBody,
              ErrorCallback onFailure) override
    {
        m_log->open.push_back(m_log->sent.size());
        m_log->sent.push_back({url, headers, body, std::move(onBody), std::move(onFailure)});
    }
    void cancelAll() override { m_log->open.clear(); }

private:
    std::shared_ptr<Log> m_log;
};

// Answers or fails the oldest open request of a log.
inline void answerOldest(HeldReports::Log& log, const QByteArray& body)
{
    const size_t index = log.open.front();
    log.open.pop_front();
    log.sent[index].onBody(body);
}
inline void failOldest(HeldReports::Log& log)
{
    const size_t index = log.open.front();
    log.open.pop_front();
    log.sent[index].onFailure(NetError{-1004, 0, QStringLiteral("connection refused")});
}

// Records the notifications of the given names.
class SeenNotes {
public:
    explicit SeenNotes(const QStringList& names)
    {
        for (const QString& name : names)
            m_tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification& note) { notes.push_back(note); }));
    }
    QList<Notification> named(const QString& name) const
    {
        QList<Notification> found;
        for (const Notification& note : notes)
            if (note.name == name)
                found << note;
        return found;
    }
    QList<Notification> notes;

private:
    std::vector<ObserverToken> m_tokens;
};

}  // namespace velmora::test
