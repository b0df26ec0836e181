#pragma once

#include "runtime/Task.h"

#include <QWidget>

namespace velmora {

// A spinning open ring: a 1-point line, white at 20 % opacity, drawn over 70 % of a circle as high
// as the view, turning about the view's centre once every 2 s. It starts turning when it is first
// drawn and turns until stopAnimation(), which freezes it where it is for good.
class LoadingView : public QWidget {
    Q_OBJECT
public:
    static constexpr Duration kTurnDuration{2000};
    static constexpr Duration kFrameInterval{20};

    explicit LoadingView(QWidget* parent = nullptr);
    ~LoadingView() override;

    void stopAnimation();

    // Current turn of the ring in degrees, 0 up to 360.
    double angle() const { return m_angle; }
    bool isTurning() const { return m_ticker.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void start();
    void tick();

    TaskHandle m_ticker;
    double m_angle = 0;
    bool m_started = false;
    bool m_stopped = false;
};

}  // namespace velmora
