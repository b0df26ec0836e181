#pragma once

#include "GatewayServer.h"
#include "Scenario.h"

#include <QString>

#include <vector>

namespace velmora::standin {

class StandinLog;

// The face page's endpoints: the face compare (by the photo inline or by its stored key), the SMS
// code that proves the examinee's identity when the compare finally fails, and the second-view
// pairing code. What they answer comes from the scenario's "face" and "secondView" members:
//   face.refuseFirst        the first N compares end in a final failure (status 2); default 0
//   face.faceFailedProcess  the policy of that failure: "0" go on, "1" SMS code, "2" refused; default "1"
//   face.status             the status of every other compare; default 0 (pass)
//   face.msg                the msg of a failed compare
//   secondView.androidUrl, secondView.iosUrl   download addresses of the pairing reply (left out when absent)
// The SMS code is printed on the stand-in's console (standard error), as a phone would show it.
class FaceCheckEndpoints {
public:
    FaceCheckEndpoints(const Scenario& scenario, const StandinLog& log);

    // The routes; they refer to this object, which must outlive the server.
    std::vector<GatewayServer::Route> routes();

    // Makes the next compare end in a final failure (the scenario's policy).
    void refuseNextCompare() { ++m_refusalsLeft; }
    int comparesAnswered() const { return m_compares; }
    const QString& lastSmsCode() const { return m_smsCode; }
    const QString& lastPairingCode() const { return m_pairingCode; }

private:
    GatewayServer::Answer compare(const GatewayServer::Call& call, bool inlinePhoto);
    GatewayServer::Answer sendSmsCode();
    GatewayServer::Answer checkSmsCode(const GatewayServer::Call& call);
    GatewayServer::Answer pairing(const GatewayServer::Call& call);

    const Scenario& m_scenario;
    const StandinLog& m_log;
    int m_refusalsLeft = 0;
    int m_compares = 0;
    QString m_smsCode;
    QString m_pairingCode;
};

}  // namespace velmora::standin
