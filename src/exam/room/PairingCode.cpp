/*
 * Fetches the second camera's pairing code as a single chain of requests. Every fetch cancels the
 * pending timer and bumps m_request, and each asynchronous step drops out unless its captured
 * number still matches. This leaves only the newest chain alive. A code with reply code 200
 * schedules the renewal and is then handed to `arrived`; a refusal or a network error schedules a
 * retry instead. stop bumps the number too, which silences any request already under way.
 */
#include "exam/room/PairingCode.h"

#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/Scheduler.h"
#include "util/UtilTools.h"

#include <QJsonObject>
#include <QPointer>

using namespace std::chrono_literals;

namespace velmora {
namespace {

const QString kPairingPath = QStringLiteral("examinee/2view/authurl");
constexpr Duration kRenewal = 240s;
constexpr Duration kRetry = 1s;

}  // namespace

PairingCode::PairingCode(std::function<QString()> examType, std::function<void(const QString&)> arrived, QObject* parent)
    : QObject(parent), m_examType(std::move(examType)), m_arrived(std::move(arrived))
{
}

void PairingCode::fetch()
{
    m_next.cancel();
    // For example, a fetch takes number 3 and stop then makes it 4, so the reply to request 3 is
    // ignored in replied and retry.
    const quint64 request = ++m_request;
    const QPointer<PairingCode> self(this);
    UtilTools::getTimestamp([self, request](const QString& t) {
        if (!self || request != self->m_request)
            return;
        // The exam type is read when the timestamp arrives, not when fetch was called.
        const QString examType = self->m_examType ? self->m_examType() : QString();
        NetRequestClass::NetRequestGET(
            UtilTools::formatUrl(kPairingPath, {{QStringLiteral("t"), t}, {QStringLiteral("examType"), examType}}), {},
            [self, request](const QJsonValue& reply) {
                if (self)
                    self->replied(request, reply.toObject());
            },
            {},
            [self, request](const NetError&) {
                if (self)
                    self->retry(request);
            });
    });
}

void PairingCode::stop()
{
    m_next.cancel();
    ++m_request;
}

void PairingCode::replied(quint64 request, const QJsonObject& reply)
{
    if (request != m_request)
        return;
    if (json::integerOr(reply, QStringLiteral("code")) != 200) {
        retry(request);
        return;
    }
    m_next = Scheduler::shared().after(kRenewal, this, [this] { fetch(); });
    // Last: the receiver may stop the chain.
    m_arrived(json::decimalTextOr(reply.value(QStringLiteral("data")).toObject(), QStringLiteral("code")));
}

void PairingCode::retry(quint64 request)
{
    if (request != m_request)
        return;
    m_next = Scheduler::shared().after(kRetry, this, [this] { fetch(); });
}

}  // namespace velmora
