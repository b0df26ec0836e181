#pragma once

#include <QDateTime>
#include <QString>

namespace velmora {

// The local date and time as the exam header and the stream watermark show it.
class TimeTexts {
public:
    // "2024年12月30日 08:05:09": calendar year, 24-hour clock.
    static QString current(const QDateTime& local);
    // The same for the local wall clock now (platform clock, so tests can fix it).
    static QString now();
};

}  // namespace velmora
