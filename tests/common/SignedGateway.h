#pragma once

#include "network/gateway/GatewayBackend.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/DeploymentConfig.h"
#include "util/UtilTools.h"

#include <optional>

namespace velmora::test {

// The signed-gateway set-up of a test, for its lifetime: the deployment configuration (gateway base
// and signing salt), a synchronised server clock so "t" needs no fetch, and optionally a transport.
// The previous configuration and the production transport come back on destruction.
class SignedGateway {
public:
    static constexpr qint64 kServerMillis = 1'700'000'000'000;

    static DeploymentConfig config(const QString& base, const QString& salt = QStringLiteral("testslt"))
    {
        DeploymentConfig config;
        config.gatewayBase = base;
        config.signingSalt = salt;
        return config;
    }

    // No server time (std::nullopt) leaves the clock as it is, for tests of its synchronisation.
    explicit SignedGateway(const DeploymentConfig& config, GatewayBackend* backend = nullptr,
                           std::optional<qint64> serverMillis = kServerMillis)
        : m_previous(DeploymentConfig::current()), m_backend(backend)
    {
        DeploymentConfig::setCurrent(config);
        if (m_backend)
            NetRequestClass::setBackend(m_backend);
        if (serverMillis)
            UtilTools::settingInitTimeValue(*serverMillis);
    }
    ~SignedGateway()
    {
        if (m_backend)
            NetRequestClass::setBackend(nullptr);
        DeploymentConfig::setCurrent(m_previous);
    }
    SignedGateway(const SignedGateway&) = delete;
    SignedGateway& operator=(const SignedGateway&) = delete;

private:
    DeploymentConfig m_previous;
    GatewayBackend* m_backend;
};

}  // namespace velmora::test
