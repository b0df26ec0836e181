#pragma once

#include "common/FakeGateway.h"

#include <memory>

namespace velmora::test {

// A transport to hand to an owner that wants its own: it passes everything to a fake the test
// keeps, so the test still reads and answers the requests.
class FakeGatewayHandle final : public GatewayBackend {
public:
    explicit FakeGatewayHandle(std::shared_ptr<FakeGateway> gateway) : m_gateway(std::move(gateway)) {}

    void send(HttpMethod method, const QString& url, const Headers& headers, const QByteArray& body,
              BodyCallback onBody, ErrorCallback onFailure) override
    {
        m_gateway->send(method, url, headers, body, std::move(onBody), std::move(onFailure));
    }
    void cancelAll() override { m_gateway->cancelAll(); }

private:
    std::shared_ptr<FakeGateway> m_gateway;
};

}  // namespace velmora::test
