#pragma once

class QWidget;

namespace velmora {

// What a flow window asks of the application around it: to open alerts and sheets on the window,
// and the one way out. The application delegate is the host; a window without one quits directly.
class FlowWindowHost {
public:
    virtual ~FlowWindowHost() = default;
    virtual void setWindow(QWidget* window) = 0;
    virtual void terminate() = 0;
};

}  // namespace velmora
