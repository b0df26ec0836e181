#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// Splits a span of milliseconds into the parts a countdown shows. Integer arithmetic, truncating:
// 59 999 ms is 59 seconds, never a minute.
class CountdownText {
public:
    static qint64 days(qint64 millis);
    static qint64 hours(qint64 millis);
    static qint64 minutes(qint64 millis);
    static qint64 seconds(qint64 millis);

    // At least two digits, zero-padded ("%02d").
    static QString twoDigits(qint64 value);
};

}  // namespace velmora
