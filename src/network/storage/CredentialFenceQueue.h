#pragma once

#include "network/storage/SigV4Signer.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora::platform {
class SystemClock;
}

namespace velmora::storage {

class CredentialFenceQueue;

// The source of fresh credentials (the application delegate). It answers through the continuation,
// at once or later, from any thread, exactly once: a signer, or an error text.
class CredentialFenceQueueDelegate {
public:
    using Continuation = std::function<void(std::shared_ptr<const SigV4Signer> signer, const QString& error)>;

    virtual ~CredentialFenceQueueDelegate() = default;
    virtual void fenceQueue(CredentialFenceQueue& queue, Continuation continueWith) = 0;
};

// Runs signature requests one after another. It keeps the signer it was last given while that
// signer's credential has not expired; otherwise it asks its delegate for a new one before it goes
// on. A signer just handed over is used for the request that asked for it even when it is already
// expired, so an expired credential costs one question per request, never a loop.
class CredentialFenceQueue : public std::enable_shared_from_this<CredentialFenceQueue> {
public:
    using Action = std::function<void(std::shared_ptr<const SigV4Signer> signer, const QString& error)>;
    using SignCompletion = std::function<void(std::optional<SigV4Signature> signature, const QString& error)>;

    // A null clock means the process-wide clock at the time of each use.
    static std::shared_ptr<CredentialFenceQueue> create(const platform::SystemClock* clock = nullptr);
    // Pending actions end with an error.
    ~CredentialFenceQueue();

    CredentialFenceQueue(const CredentialFenceQueue&) = delete;
    CredentialFenceQueue& operator=(const CredentialFenceQueue&) = delete;

    // Not owned; must outlive the queue (the delegate owns its queue).
    void setDelegate(CredentialFenceQueueDelegate* delegate) { m_delegate.store(delegate); }

    // Runs the action with a usable signer, or with an error when none could be had.
    void perform(Action action);

    // Signs the request with the queue's signer, as of its signing time or else the clock's now.
    void sign(const SigV4Request& request, SignCompletion completion);

private:
    struct Answer {
        std::shared_ptr<const SigV4Signer> signer;
        QString error;
    };

    explicit CredentialFenceQueue(const platform::SystemClock* clock);
    qint64 nowMillis() const;
    void pump();
    void answer(quint64 ticket, Answer answer);
    // Takes the front action and runs it with the delegate's answer (outside the lock).
    void runAnswered(std::unique_lock<std::mutex>& lock, Answer answer);

    const platform::SystemClock* m_clock;
    std::atomic<CredentialFenceQueueDelegate*> m_delegate{nullptr};

    std::mutex m_mutex;
    std::deque<Action> m_pending;
    std::shared_ptr<const SigV4Signer> m_signer;
    bool m_busy = false;            // one thread drives the pending actions
    bool m_awaiting = false;        // a question to the delegate is open
    bool m_inDelegateCall = false;  // the question has not returned yet
    quint64 m_ticket = 0;           // the open question; stale answers are dropped
    std::optional<Answer> m_earlyAnswer;
};

}  // namespace velmora::storage
