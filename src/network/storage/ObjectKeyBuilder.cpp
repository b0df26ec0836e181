/*
 * Makes upload object keys from a millisecond stamp. nextMillis hands out stamps under the mutex,
 * so keyFor never repeats one within a builder.
 */
#include "network/storage/ObjectKeyBuilder.h"

#include "platform/clock/SystemClock.h"
#include "runtime/ServiceSlot.h"

#include <algorithm>

namespace velmora::storage {

qint64 ObjectKeyBuilder::nextMillis()
{
    const qint64 now = (m_clock ? *m_clock : platform::SystemClock::shared()).wallMillis();
    std::lock_guard lock(m_mutex);
    // The min() sentinel lets the first call take now unchanged. After that, last 1000 with now
    // 1000 gives 1001, and now 900 also gives 1001.
    m_last = m_last == std::numeric_limits<qint64>::min() ? now : std::max(now, m_last + 1);
    return m_last;
}

QString ObjectKeyBuilder::keyFor(const QString& prefix, const QString& cosType)
{
    return QStringLiteral("%1/%2_%3.jpg").arg(prefix, cosType, QString::number(nextMillis()));
}

ObjectKeyBuilder& ObjectKeyBuilder::shared()
{
    return ServiceSlot<ObjectKeyBuilder>::get();
}

}  // namespace velmora::storage
