#pragma once

#include <QString>

class QWidget;

namespace velmora {

class ThreeStateButton;

// The tips of the microphone and camera pages: a one-line hint (tip1View) and a panel with advice
// and a close button (tip2View), hidden until the wizard's tips action shows it.
struct DeviceTestTips {
    QWidget* tip1View = nullptr;
    QWidget* tip2View = nullptr;
    ThreeStateButton* closeButton = nullptr;

    // Builds both on the page with the panel's advice.
    static DeviceTestTips build(QWidget* page, const QString& advice);
};

}  // namespace velmora
