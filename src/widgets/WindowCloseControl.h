#pragma once

class QWidget;

namespace velmora {

class ThreeStateButton;

// The close button of a window without a title bar (full screen, or frameless in the kiosk): a
// round cross, clear until hovered. A press closes the window as its title bar's button would, so
// whatever the window does on a close (ask first, or quit as the last window) happens. The window
// is not owned; the control belongs to whoever it is added to.
ThreeStateButton* makeWindowCloseControl(QWidget* window);

}  // namespace velmora
