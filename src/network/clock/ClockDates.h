#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// Conversions between dates and the millisecond counts the gateway uses.
struct ClockDates {
    // end - start in seconds.
    static double secondsBetween(const QDateTime& start, const QDateTime& end);
    // Whole seconds (millis / 1000, truncated) since 1970.
    static QDateTime fromMillis(qint64 millis);
    // Milliseconds since 1970; 0 for an invalid date.
    static qint64 toMillis(const QDateTime& date);
    // "yyyy-MM-dd HH:mm:ss" in the local time zone.
    static std::optional<QDateTime> fromText(const QString& text);
};

}  // namespace velmora
