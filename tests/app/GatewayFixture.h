#pragma once


#include "common/LoopbackHttpServer.h"
#include "common/SignedGateway.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora::test {

// A gateway on loopback with the server clock already synchronised, so "t" needs no fetch.
class GatewayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        signedGateway.emplace(SignedGateway::config(server.url("/")));
    }
    // The configuration may live among the test's services, so it is put back while they exist.
    void TearDown() override { signedGateway.reset(); }

    LoopbackHttpServer server;
    std::optional<SignedGateway> signedGateway;
};

}  // namespace velmora::test
