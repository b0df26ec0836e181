#pragma once

class QWidget;

namespace velmora {

// What the exam window and its page ask of the application around them. The application delegate
// is the host.
class ExamHost {
public:
    virtual ~ExamHost() = default;
    // Alerts and sheets of the application open on this window.
    virtual void setWindow(QWidget* window) = 0;
    // The 0.1 s keep-in-front timer.
    virtual void setKeepLive() = 0;
    virtual void stopKeepLive() = 0;
    // Whether the client starts again once it has quit.
    virtual void setToRelaunch(bool relaunch) = 0;
    // The one way out.
    virtual void terminate() = 0;
};

}  // namespace velmora
