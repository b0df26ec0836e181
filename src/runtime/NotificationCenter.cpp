#include "runtime/NotificationCenter.h"

#include "runtime/ServiceSlot.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace velmora {

struct ObserverToken::Observation {
    QString name;
    NotificationCenter::Handler handler;
    QPointer<const QObject> owner;
    bool hasOwner = false;
    // The owner's thread, and an object of ours living there that carries deliveries from other
    // threads. Posting never touches the owner itself, which that thread may be destroying meanwhile.
    QThread* ownerThread = nullptr;
    std::shared_ptr<QObject> relay;
    std::atomic<bool> active{true};

    bool live() const { return active.load() && (!hasOwner || !owner.isNull()); }
};

namespace {

std::shared_ptr<QObject> relayOn(QThread* thread)
{
    auto* relay = new QObject;
    relay->moveToThread(thread);
    // Deleted on its own thread: a delivery still queued there is dropped with it.
    return std::shared_ptr<QObject>(relay, [](QObject* object) { object->deleteLater(); });
}

}  // namespace

ObserverToken::ObserverToken(std::shared_ptr<Observation> observation) : m_observation(std::move(observation)) {}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : m_observation(std::move(other.m_observation)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept
{
    if (this != &other) {
        reset();
        m_observation = std::move(other.m_observation);
    }
    return *this;
}

ObserverToken::~ObserverToken()
{
    reset();
}

void ObserverToken::reset()
{
    if (m_observation) {
        m_observation->active.store(false);
        m_observation.reset();
    }
}

bool ObserverToken::isActive() const
{
    return m_observation && m_observation->live();
}

ObserverToken NotificationCenter::addObserver(const QString& name, Handler handler, const QObject* owner)
{
    auto observation = std::make_shared<ObserverToken::Observation>();
    observation->name = name;
    observation->handler = std::move(handler);
    observation->owner = owner;
    observation->hasOwner = owner != nullptr;
    if (owner) {
        observation->ownerThread = owner->thread();
        observation->relay = relayOn(observation->ownerThread);
    }
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observations, [](const auto& o) { return !o->live(); });
    m_observations.push_back(observation);
    return ObserverToken(observation);
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    std::vector<std::shared_ptr<ObserverToken::Observation>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& o : m_observations) {
            if (o->name == name && o->live())
                targets.push_back(o);
        }
    }
    const Notification note{name, object, userInfo};
    QThread* const here = QThread::currentThread();
    // Handlers run outside the lock so they may post, observe or end observations themselves.
    for (const auto& o : targets) {
        if (o->hasOwner && o->ownerThread != here) {
            // Checked again there, where the owner dies: never called after it is gone.
            QMetaObject::invokeMethod(
                o->relay.get(), [o, note] {
                    if (o->live())
                        o->handler(note);
                },
                Qt::QueuedConnection);
        } else if (o->live()) {
            o->handler(note);
        }
    }
}

int NotificationCenter::observerCount(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_observations.begin(), m_observations.end(),
                                          [&](const auto& o) { return o->name == name && o->live(); }));
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    return ServiceSlot<NotificationCenter>::get();
}

}  // namespace velmora
