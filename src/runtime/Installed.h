#pragma once

#include <atomic>

namespace velmora {

// The slot behind a replaceable process-wide service: a test installs its own implementation
// (not owned), otherwise the default is used.
template <typename Interface>
class Installed {
public:
    template <typename Default>
    Interface& orDefault()
    {
        if (Interface* installed = m_installed.load())
            return *installed;
        static Default fallback;
        return fallback;
    }
    void set(Interface* implementation) { m_installed.store(implementation); }

private:
    std::atomic<Interface*> m_installed{nullptr};
};

}  // namespace velmora
