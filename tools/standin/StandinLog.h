#pragma once

#include <QString>

#include <functional>

namespace velmora::standin {

// Where the stand-in's request and frame lines go: standard error by default, a test's list when
// replaced. Lines never carry a secret (salt, login token, channel token, storage keys).
class StandinLog {
public:
    using Sink = std::function<void(const QString& line)>;

    StandinLog();
    explicit StandinLog(Sink sink);

    void line(const QString& text) const;

private:
    Sink m_sink;
};

}  // namespace velmora::standin
