#pragma once

#include "runtime/Executor.h"

namespace velmora::test {

// Runs background work and main-thread hops at once, so the work completes inside the test's turn.
class InlineExecutor final : public Executor {
public:
    void background(Task task) override { task(); }
    void main(const QObject*, Task task) override { task(); }
};

}  // namespace velmora::test
