#pragma once

#include <QObject>

class QCoreApplication;

namespace velmora {

// For start-up measurements: once the first window has painted and been flushed, writes
// "first-paint <monotonic nanoseconds>" to standard error, then removes itself. Installed only
// when VELMORA_REPORT_FIRST_PAINT is set, so a normal start pays nothing.
class FirstPaintProbe final : public QObject {
    Q_OBJECT
public:
    static void installIfAsked(QCoreApplication& app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstPaintProbe(QCoreApplication& app);
    void report();

    bool m_seen = false;
};

}  // namespace velmora
