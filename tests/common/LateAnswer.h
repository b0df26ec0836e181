#pragma once

#include "common/WaitUntil.h"

#include <chrono>
#include <memory>
#include <optional>

namespace velmora::test {

// The first answer of an asynchronous call, held apart from the frame that waits for it: callbacks
// keep the state alive, so an answer that comes after the wait gave up writes into state that still
// exists rather than into the waiting function's returned frame.
template <typename T>
class LateAnswer {
public:
    // A callback that keeps the first value it is given; it may outlive this object.
    auto setter() const
    {
        return [state = m_state](T value) {
            if (!state->has_value())
                *state = std::move(value);
        };
    }
    bool arrived() const { return m_state->has_value(); }
    const std::optional<T>& value() const { return *m_state; }
    // Runs the event loop until the answer came or the deadline passed; the answer, if any.
    std::optional<T> wait(std::chrono::milliseconds deadline = std::chrono::seconds(5)) const
    {
        waitUntil([state = m_state] { return state->has_value(); }, deadline);
        return *m_state;
    }

private:
    std::shared_ptr<std::optional<T>> m_state = std::make_shared<std::optional<T>>();
};

}  // namespace velmora::test
