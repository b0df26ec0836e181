/*
 * Runs the local HTTP gateway that answers the client's API calls from the scenario. Every request
 * goes to one missing handler, answer. It serves the sample exam page for its two paths, otherwise
 * looks the path up in the route table, falling back to the scenario's extra replies. It then
 * checks method, signature and login token in that order before calling the route's handler. Each
 * reply is JSON in code/msg/data form, and one log line records method, path, code and a note.
 * Routes come from addRoutes at construction, from added route lists and from
 * serveRoomCredentials; the first match in table order wins.
 */
#include "GatewayServer.h"

#include "PaperCountdown.h"
#include "ExamCountdown.h"
#include "ExamPageFiles.h"

#include "Recorder.h"
#include "ScreenshotReports.h"
#include "SessionTokens.h"
#include "StandinLog.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>

namespace velmora::standin {

namespace {

// Used only for the log line; any method not listed shows as OTHER.
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    default: return QStringLiteral("OTHER");
    }
}

QString headerValue(const QHttpServerRequest& request, const QByteArray& name)
{
    // Header names are compared case-insensitively, as HTTP requires; the first match is returned,
    // and an absent header gives an empty string.
    for (const auto& [key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return {};
}

std::optional<QJsonObject> jsonBody(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Arrays, scalars and malformed text all give nullopt, which the handlers turn into a 400.
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

}  // namespace

GatewayServer::GatewayServer(const Scenario& scenario, const SignatureCheck& signatures, SessionTokens& tokens,
                             const Recorder& recorder, const StandinLog& log, QObject* parent)
    : QObject(parent), m_scenario(scenario), m_signatures(signatures), m_tokens(tokens), m_recorder(recorder), m_log(log)
{
    addRoutes();
    // No routes are registered on the Qt server itself, so every request reaches this handler and
    // routing is done here.
    m_server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        answer(request, std::move(responder));
    });
}

QJsonObject GatewayServer::success(const QJsonValue& data)
{
    return QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("msg"), QStringLiteral("success")},
                       {QStringLiteral("data"), data}};
}

QJsonObject GatewayServer::failure(int code, const QString& msg)
{
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
}

// New routes are appended after the existing ones, so a path already present keeps its earlier
// handler, because findRoute returns the first match.
void GatewayServer::addRoutes(std::vector<Route> routes)
{
    for (Route& route : routes)
        m_routes.push_back(std::move(route));
}

quint16 GatewayServer::listen(quint16 port)
{
    // The port actually bound is kept; QHttpServer reports 0 when listening fails.
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    return m_port;
}

void GatewayServer::serveRoomCredentials(std::function<QJsonObject()> data)
{
    // data is called on every request, so the credentials reflect its state at the time of the
    // call.
    m_routes.push_back({QStringLiteral("examinee/api/trtc/auth"), Method::Get, SignForm::Full, true,
                        [data = std::move(data)](const Call&) { return Answer{success(data()), QStringLiteral("room token")}; }});
}

void GatewayServer::addRoutes()
{
    const auto fixed = [](QJsonValue data) {
        return [data = std::move(data)](const Call&) { return Answer{success(data), QString()}; };
    };
    // Assigns rather than appends, so it must run before any other routes are added; the
    // constructor calls it first.
    m_routes = {
        {QStringLiteral("examinee/api/common/time"), Method::Get, SignForm::None, false,
         [](const Call&) {
             return Answer{success(QJsonObject{{QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch()}}),
                           QString()};
         }},
        {QStringLiteral("examinee/api/common/version"), Method::Get, SignForm::Full, false, fixed(m_scenario.version)},
        {QStringLiteral("examinee/api/software/forbidden"), Method::Get, SignForm::Either, false,
         fixed(m_scenario.forbiddenSoftware)},
        {QStringLiteral("examinee/web/examinee/login"), Method::Post, SignForm::Full, false,
         [this](const Call& call) { return login(call); }},
        {QStringLiteral("examinee/web/examinee/examInfo"), Method::Get, SignForm::Full, true, fixed(m_scenario.exam)},
        {QStringLiteral("examinee/web/examinee/exam/countdown"), Method::Get, SignForm::Full, true,
         [this](const Call& call) {
             const QString paperId = call.query.queryItemValue(QStringLiteral("paperId"));
             // The hook is optional and only observes the paper id; the reply does not depend on
             // it.
             if (m_countdownAsked)
                 m_countdownAsked(paperId);
             return Answer{examCountdownReply(m_scenario.exam, paperId, QDateTime::currentMSecsSinceEpoch()), QString()};
         }},
        {QStringLiteral("examinee/api/auth/refresh"), Method::Get, SignForm::Full, true, fixed(QJsonObject())},
        {QStringLiteral("api/event/msgEvent"), Method::Post, SignForm::Short, true,
         [this](const Call& call) { return report(call, QStringLiteral("event")); }},
        {QStringLiteral("examinee/web/examinee/log"), Method::Post, SignForm::Full, true,
         [this](const Call& call) { return report(call, QStringLiteral("behaviour")); }},
        {QStringLiteral("examinee/web/examinee/save/screenshots"), Method::Post, SignForm::Full, true,
         [this](const Call& call) {
             const ScreenshotReportAnswer answer = recordScreenshotReport(call.body, m_recorder);
             return Answer{answer.reply, answer.note};
         }},
        {QStringLiteral("examinee/api/cos/auth"), Method::Get, SignForm::Full, true, fixed(m_scenario.storage)},
        {QStringLiteral("examinee/api/websocket/auth"), Method::Get, SignForm::Full, true,
         [this](const Call& call) { return channelLogin(call); }},
        {QStringLiteral("examinee/web/examinee/wait/countdown2"), Method::Get, SignForm::Full, true,
         [this](const Call& call) { return waitCountdown(call); }},
        {QStringLiteral("examinee/web/examinee/commitment"), Method::Post, SignForm::Full, true,
         [this](const Call& call) { return report(call, QStringLiteral("commitment")); }},
        {QStringLiteral("examinee/api/common/help"), Method::Post, SignForm::Full, true,
         [this](const Call& call) { return report(call, QStringLiteral("help")); }},
    };
}

const GatewayServer::Route* GatewayServer::findRoute(const QString& path) const
{
    for (const Route& route : m_routes) {
        if (route.path == path)
            return &route;
    }
    return nullptr;
}

void GatewayServer::answer(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    QString path = request.url().path();
    // Every leading slash is stripped, so //client.html and /client.html both become client.html.
    while (path.startsWith('/'))
        path.remove(0, 1);
    const QString method = methodName(request.method());
    // The exam page files are served to GET only, before any route, signature or login check.
    if (request.method() == QHttpServerRequest::Method::Get) {
        if (const auto file = examPageFile(path)) {
            m_log.line(QStringLiteral("%1 /%2 -> exam page").arg(method, path));
            responder.write(file->body, file->mimeType);
            return;
        }
    }
    // Logs and writes in one place. The HTTP status defaults to 200, so signature, login and
    // handler refusals signal their failure only in the JSON code.
    const auto send = [&](const QJsonObject& reply, const QString& note,
                          QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok) {
        m_log.line(QStringLiteral("%1 /%2 -> %3 %4").arg(method, path).arg(reply.value("code").toInt()).arg(note));
        responder.write(QJsonDocument(reply), status);
    };

    // Further endpoints of the scenario: signed either way, after a login, any method.
    Route extra;
    const Route* route = findRoute(path);
    // Scenario replies are used only for paths absent from the route table. The temporary route
    // takes the request's own method, so GET and POST both match; any other method becomes GET and
    // then fails the method check.
    if (!route && m_scenario.replies.contains(path)) {
        const QJsonObject reply = m_scenario.replies.value(path);
        extra = Route{path, request.method() == QHttpServerRequest::Method::Post ? Method::Post : Method::Get,
                      SignForm::Either, true, [reply](const Call&) { return Answer{reply, QStringLiteral("scenario reply")}; }};
        // extra lives until answer returns, which covers every later use of route.
        route = &extra;
    }
    if (!route) {
        send(failure(404, QStringLiteral("接口不存在")), QStringLiteral("unknown endpoint"),
             QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    // Only GET and POST can ever match; HEAD, PUT and other methods get 405.
    const bool methodMatches = (route->method == Method::Get && request.method() == QHttpServerRequest::Method::Get)
                               || (route->method == Method::Post && request.method() == QHttpServerRequest::Method::Post);
    if (!methodMatches) {
        send(failure(405, QStringLiteral("请求方式错误")), QStringLiteral("wrong method"),
             QHttpServerResponder::StatusCode::MethodNotAllowed);
        return;
    }

    // The signature is checked before the login token, so an unsigned call is refused for its
    // signature even when it also has no token.
    const SignVerdict verdict = m_signatures.verify(request.query(), route->form);
    if (!verdict.ok) {
        send(failure(kBadSignature, QStringLiteral("签名错误")), QStringLiteral("refused: ") + verdict.reason);
        return;
    }
    Call call{request.query(), request.body(), headerValue(request, QByteArrayLiteral("logintoken"))};
    // A missing token and an unknown token are told apart only in the log note; the client gets
    // the same code for both.
    if (route->needsLogin && !m_tokens.isLoginToken(call.loginToken)) {
        const QString why = call.loginToken.isEmpty() ? QStringLiteral("no logintoken") : QStringLiteral("unknown logintoken");
        send(failure(kNotLoggedIn, QStringLiteral("登录已失效，请重新登录")), QStringLiteral("refused: ") + why);
        return;
    }
    const Answer answer = route->handle(call);
    // The signature verdict's reason is always logged, with the handler's note appended when it
    // has one.
    QString note = verdict.reason;
    if (!answer.note.isEmpty())
        note += QStringLiteral(", ") + answer.note;
    send(answer.reply, note);
}

GatewayServer::Answer GatewayServer::login(const Call& call)
{
    const auto body = jsonBody(call.body);
    if (!body)
        return Answer{failure(400, QStringLiteral("请求参数错误")), QStringLiteral("body is not a JSON object")};
    const QString name = body->value(QStringLiteral("login_name")).toString();
    const QString code = body->value(QStringLiteral("invitation_code")).toString();
    // Both values must match exactly; the failure code and message come from the scenario.
    if (name != m_scenario.loginName || code != m_scenario.invitationCode) {
        return Answer{failure(m_scenario.loginFailureCode, m_scenario.loginFailureMsg),
                      QStringLiteral("wrong login name or invitation code")};
    }
    // The reply is the scenario's profile plus a fresh logintoken, which answer then accepts from
    // the logintoken header.
    QJsonObject data = m_scenario.profile;
    data.insert(QStringLiteral("logintoken"), m_tokens.issueLoginToken());
    return Answer{success(data), QStringLiteral("logged in")};
}

GatewayServer::Answer GatewayServer::report(const Call& call, const QString& kind)
{
    const auto body = jsonBody(call.body);
    if (!body)
        return Answer{failure(400, QStringLiteral("请求参数错误")), QStringLiteral("body is not a JSON object")};
    // Each report becomes one entry in reports.jsonl, tagged with its kind, with the body stored
    // as parsed.
    m_recorder.append(QStringLiteral("reports.jsonl"),
                      QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("body"), *body}});
    return Answer{success(), kind + QStringLiteral(" report recorded")};
}

GatewayServer::Answer GatewayServer::channelLogin(const Call&)
{
    QJsonObject data = m_scenario.messaging;
    // Each call issues a new channel token alongside the scenario's messaging settings.
    data.insert(QStringLiteral("wsToken"), m_tokens.issueChannelToken());
    return Answer{success(data), QStringLiteral("channel token issued")};
}

GatewayServer::Answer GatewayServer::waitCountdown(const Call& call)
{
    const QString paperId = call.query.queryItemValue(QStringLiteral("paperId"));
    const PaperCountdown countdown = PaperCountdown::of(m_scenario.exam, paperId, QDateTime::currentMSecsSinceEpoch());
    // Unlike the plain countdown endpoint, which answers an unknown paper with JSON code 500, this
    // one uses code 404.
    if (!countdown.found)
        return Answer{failure(404, QStringLiteral("试卷不存在")), QStringLiteral("unknown paper")};
    return Answer{success(countdown.data), QStringLiteral("countdown of paper ") + paperId};
}

}  // namespace velmora::standin
