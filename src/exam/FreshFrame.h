#pragma once

#include "runtime/Task.h"

#include <QImage>

namespace velmora {

// The newest camera frame, forgotten once no newer one has come for a second: proctoring
// evidence is never taken from a camera that stopped. Main thread.
class FreshFrame {
public:
    static constexpr Duration kMaxAge{1000};

    // The age is watched on the scheduler for as long as the owner lives.
    explicit FreshFrame(const QObject* owner) : m_owner(owner) {}
    ~FreshFrame() { m_ageTicks.cancel(); }
    FreshFrame(const FreshFrame&) = delete;
    FreshFrame& operator=(const FreshFrame&) = delete;

    void set(const QImage& frame);
    // Null when no frame came within the last kMaxAge.
    QImage frame() const { return m_frame; }

private:
    // The age is counted in quarters: a frame is dropped at the fourth tick after it came, so at
    // most kMaxAge after it came and without a timer per frame.
    static constexpr int kTicksPerAge = 4;

    const QObject* m_owner;
    QImage m_frame;
    int m_ticksSinceFrame = 0;
    TaskHandle m_ageTicks;
};

}  // namespace velmora
