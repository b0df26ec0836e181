#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace velmora::standin {

// Turns SIGINT and SIGTERM into a normal quit of the event loop, so the listeners close and the
// control socket file is removed. One per process.
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace velmora::standin
