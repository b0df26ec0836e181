#pragma once

#include "Scenario.h"
#include "SignatureCheck.h"

#include <QHttpServer>
#include <QJsonObject>
#include <QObject>
#include <QUrlQuery>

#include <functional>
#include <vector>

class QHttpServerRequest;
class QHttpServerResponder;

namespace velmora::standin {

class Recorder;
class SessionTokens;
class StandinLog;

// The gateway endpoints the client calls, over plain HTTP on 127.0.0.1. Every signed request is
// checked with the salt; endpoints the real gateway serves only after a login also check the
// `logintoken` header. Refusals are HTTP 200 with a failure code (see the README):
//   bad or missing signature -> {"code":401,"msg":"签名错误"}
//   missing or unknown login -> {"code":10408,"msg":"登录已失效，请重新登录"}
class GatewayServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kBadSignature = 401;
    static constexpr int kNotLoggedIn = 10408;

    GatewayServer(const Scenario& scenario, const SignatureCheck& signatures, SessionTokens& tokens,
                  const Recorder& recorder, const StandinLog& log, QObject* parent = nullptr);

    // Listens on 127.0.0.1 (0 picks a free port); the port, or 0 when it cannot listen.
    quint16 listen(quint16 port);
    quint16 port() const { return m_port; }
    // Answers the room credentials (signed, after a login) with data made per request.
    void serveRoomCredentials(std::function<QJsonObject()> data);
    // Runs with the paper's id each time the client asks how long until a paper opens, before the
    // answer is made.
    void onExamCountdownAsked(std::function<void(const QString& paperId)> asked) { m_countdownAsked = std::move(asked); }

    enum class Method { Get, Post };
    struct Call {
        QUrlQuery query;
        QByteArray body;
        QString loginToken;
    };
    struct Answer {
        QJsonObject reply;
        QString note;  // for the log line; never a secret
    };
    struct Route {
        QString path;
        Method method;
        SignForm form;
        bool needsLogin;
        std::function<Answer(const Call&)> handle;
    };
    // Endpoints kept apart from this file (their handlers must outlive the server).
    void addRoutes(std::vector<Route> routes);
    static QJsonObject success(const QJsonValue& data = QJsonObject());
    static QJsonObject failure(int code, const QString& msg);

private:
    void addRoutes();
    void answer(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    const Route* findRoute(const QString& path) const;

    Answer login(const Call& call);
    Answer report(const Call& call, const QString& kind);
    Answer channelLogin(const Call& call);
    Answer waitCountdown(const Call& call);

    const Scenario& m_scenario;
    std::function<void(const QString&)> m_countdownAsked;
    const SignatureCheck& m_signatures;
    SessionTokens& m_tokens;
    const Recorder& m_recorder;
    const StandinLog& m_log;
    QHttpServer m_server;
    quint16 m_port = 0;
    std::vector<Route> m_routes;
};

}  // namespace velmora::standin
