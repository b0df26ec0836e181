#pragma once

#include <QtGlobal>

#include <atomic>

namespace velmora {

// Where a process-wide service is reached. The composition root's Services object makes each
// service at start-up and provides it here; a stand-in put in its place (a test's fake) wins until
// it is taken out again. Reaching a service before the services were made, or after they ended,
// is a fault in the order of start-up.
template <typename Service>
class ServiceSlot {
public:
    static Service& get()
    {
        if (Service* standIn = state().standIn.load())
            return *standIn;
        Service* made = state().made.load();
        if (!made)
            qFatal("a shared service was reached before the services were made or after they ended");
        return *made;
    }
    // The service the Services object made (not owned); nullptr when it ends.
    static void provide(Service* service) { state().made.store(service); }
    // A stand-in (not owned) in place of the made service; nullptr takes it out.
    static void replace(Service* standIn) { state().standIn.store(standIn); }

private:
    struct State {
        std::atomic<Service*> made{nullptr};
        std::atomic<Service*> standIn{nullptr};
    };
    static State& state()
    {
        static State slots;
        return slots;
    }
};

}  // namespace velmora
