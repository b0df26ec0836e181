/*
 * Records each emission of one signal as a tuple of its decayed arguments in the public calls
 * list, from construction until destruction; the destructor disconnects, so the lambda that holds
 * this never runs after the record is gone.
 */
#pragma once

#include <QList>
#include <QObject>

#include <tuple>
#include <type_traits>

namespace velmora::test {

// Keeps the arguments of every emission of one signal while it lives.
template <typename... Args>
class SignalRecord {
public:
    template <typename Sender, typename Signal>
    SignalRecord(Sender* sender, Signal signal)
        : m_connection(QObject::connect(sender, signal, [this](Args... args) { calls.append(std::make_tuple(std::decay_t<Args>(args)...)); }))
    {
    }
    ~SignalRecord() { QObject::disconnect(m_connection); }
    // Copying is deleted because the connection's lambda captures this, so a copy would never see
    // emissions.
    SignalRecord(const SignalRecord&) = delete;
    SignalRecord& operator=(const SignalRecord&) = delete;

    bool isEmpty() const { return calls.isEmpty(); }
    qsizetype size() const { return calls.size(); }

    QList<std::tuple<std::decay_t<Args>...>> calls;

private:
    QMetaObject::Connection m_connection;
};

}  // namespace velmora::test
