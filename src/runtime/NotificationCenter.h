#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora {

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

class NotificationCenter;

// Ends its observation when destroyed or reset; move-only, so an owner keeps it as a member and the
// observation ends with the owner.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken();

    void reset();
    bool isActive() const;

private:
    friend class NotificationCenter;
    struct Observation;
    explicit ObserverToken(std::shared_ptr<Observation> observation);
    std::shared_ptr<Observation> m_observation;
};

// Components talk through string-named notifications. Delivery is synchronous on the posting
// thread, in registration order; observers added or removed during a post take effect for the
// next one (a removed observer is not called). Thread safe.
// An observer bound to an owner receives on the owner's thread: posted from another thread, the
// call is queued there (in posting order) and dropped when the owner or the observation is gone by
// then. An owner must not move to another thread while it observes.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    // Observes `name`. An owner, when given, also ends the observation when it is destroyed, and
    // decides the thread the handler runs on.
    [[nodiscard]] ObserverToken addObserver(const QString& name, Handler handler, const QObject* owner = nullptr);
    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
    int observerCount(const QString& name) const;

    static NotificationCenter& defaultCenter();

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<ObserverToken::Observation>> m_observations;
};

}  // namespace velmora
