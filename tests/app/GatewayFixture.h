#pragma once

#include "runtime/DeploymentConfig.h"
#include "util/UtilTools.h"

#include "common/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace velmora::test {

// A gateway on loopback with the server clock already synchronised, so "t" needs no fetch.
class GatewayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        DeploymentConfig config;
        config.gatewayBase = server.url("/");
        config.signingSalt = "testslt";
        DeploymentConfig::setCurrent(config);
        UtilTools::settingInitTimeValue(1'700'000'000'000);
    }

    LoopbackHttpServer server;
};

}  // namespace velmora::test
