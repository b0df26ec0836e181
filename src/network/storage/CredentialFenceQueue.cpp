/*
 * Runs credential use one action at a time. perform enqueues an action, and whichever thread finds
 * the queue idle drives pump. pump runs actions with the cached signer while it is unexpired;
 * otherwise it asks the delegate and either runs the answer at once or leaves the rest to
 * answer(). All shared fields sit under one mutex, and every action and delegate call runs with it
 * released. The queue must be owned by a shared_ptr from create, because perform and pump call
 * shared_from_this and weak_from_this.
 */
#include "network/storage/CredentialFenceQueue.h"

#include "platform/clock/SystemClock.h"

#include <QDateTime>

namespace velmora::storage {

std::shared_ptr<CredentialFenceQueue> CredentialFenceQueue::create(const platform::SystemClock* clock)
{
    // Built with new because the constructor is private, out of make_shared's reach.
    return std::shared_ptr<CredentialFenceQueue>(new CredentialFenceQueue(clock));
}

CredentialFenceQueue::CredentialFenceQueue(const platform::SystemClock* clock) : m_clock(clock) {}

CredentialFenceQueue::~CredentialFenceQueue()
{
    // Pending actions are taken out under the lock and run after it is released, each with no
    // signer and the error text.
    std::deque<Action> pending;
    {
        std::lock_guard lock(m_mutex);
        pending.swap(m_pending);
    }
    for (Action& action : pending)
        action(nullptr, QStringLiteral("the credential queue was replaced"));
}

qint64 CredentialFenceQueue::nowMillis() const
{
    return (m_clock ? *m_clock : platform::SystemClock::shared()).wallMillis();
}

void CredentialFenceQueue::perform(Action action)
{
    // Keeps the queue alive until pump returns, even if an action drops the last outside
    // reference.
    const auto keepAlive = shared_from_this();
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(action));
        // Either another thread is driving or a delegate answer is outstanding, and that path will
        // reach this action.
        if (m_busy)
            return;
        m_busy = true;
    }
    pump();
}

void CredentialFenceQueue::sign(const SigV4Request& request, SignCompletion completion)
{
    // The no-signer branch touches only the completion, so it can also run from the destructor.
    perform([this, request, completion = std::move(completion)](std::shared_ptr<const SigV4Signer> signer,
                                                                const QString& error) {
        if (!signer) {
            completion(std::nullopt, error.isEmpty() ? QStringLiteral("no storage credential") : error);
            return;
        }
        const QDateTime now = request.signingTime.isValid()
                                  ? request.signingTime
                                  : QDateTime::fromMSecsSinceEpoch(nowMillis(), Qt::UTC);
        completion(signer->sign(request, now), QString());
    });
}

void CredentialFenceQueue::pump()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_pending.empty()) {
            m_busy = false;
            return;
        }
        // Expiry is checked in whole seconds: nowMillis() / 1000 truncates, so 5999 ms counts as
        // second 5.
        if (m_signer && !m_signer->credential().isExpiredAt(nowMillis() / 1000)) {
            Action action = std::move(m_pending.front());
            m_pending.pop_front();
            const auto signer = m_signer;
            lock.unlock();
            action(signer, QString());
            lock.lock();
            continue;
        }

        CredentialFenceQueueDelegate* delegate = m_delegate.load();
        if (!delegate) {
            // With no delegate, each waiting action fails on its own turn, one per pass of the
            // loop.
            runAnswered(lock, Answer{nullptr, QStringLiteral("no credential source is set")});
            continue;
        }
        const quint64 ticket = ++m_ticket;
        m_awaiting = true;
        m_inDelegateCall = true;
        m_earlyAnswer.reset();
        lock.unlock();
        std::weak_ptr<CredentialFenceQueue> weak = weak_from_this();
        // The continuation holds only a weak reference and the ticket. An answer that arrives
        // after the queue is gone, or one for an older question, does nothing.
        delegate->fenceQueue(*this, [weak, ticket](std::shared_ptr<const SigV4Signer> signer,
                                                                 const QString& error) {
            if (const auto queue = weak.lock())
                queue->answer(ticket, Answer{std::move(signer), error});
        });
        lock.lock();
        m_inDelegateCall = false;
        if (!m_earlyAnswer)
            return;  // the answer comes later and drives the rest
        Answer early = std::move(*m_earlyAnswer);
        m_earlyAnswer.reset();
        runAnswered(lock, std::move(early));
    }
}

void CredentialFenceQueue::answer(quint64 ticket, Answer answer)
{
    std::unique_lock lock(m_mutex);
    if (!m_awaiting || ticket != m_ticket)
        return;
    m_awaiting = false;
    if (m_inDelegateCall) {
        // Answered before the question returned: the asking loop picks it up.
        m_earlyAnswer = std::move(answer);
        return;
    }
    // Runs the front action, then resumes pumping on this thread. m_busy stayed true while
    // waiting, so no other thread started driving.
    runAnswered(lock, std::move(answer));
    lock.unlock();
    pump();
}

void CredentialFenceQueue::runAnswered(std::unique_lock<std::mutex>& lock, Answer answer)
{
    m_awaiting = false;
    if (m_pending.empty())
        return;
    Action action = std::move(m_pending.front());
    m_pending.pop_front();
    // Only an answer with a signer and no error replaces the cached signer. The action runs with
    // that signer even if it has already expired, and the next pass checks expiry and asks again.
    if (answer.signer && answer.error.isEmpty())
        m_signer = answer.signer;
    const bool usable = answer.signer && answer.error.isEmpty();
    lock.unlock();
    if (usable)
        action(answer.signer, QString());
    else
        action(nullptr, answer.error.isEmpty() ? QStringLiteral("no storage credential was given") : answer.error);
    lock.lock();
}

}  // namespace velmora::storage
