#pragma once

#include "widgets/BaseWindowController.h"

namespace velmora {

// A general window of the client sized to its screen: at most the available area, at least and
// initially 0.8 of it, centred. No flow opens it today.
class MainWindowController final : public BaseWindowController {
    Q_OBJECT
public:
    using BaseWindowController::BaseWindowController;

protected:
    void windowDidLoad() override;
};

}  // namespace velmora
