/*
 * Sends gateway requests: each public call packs its arguments into a Call, moves to the main
 * thread, builds headers and the JSON body and hands them to the installed GatewayBackend. The
 * backend answers through two lambdas that share one Call. A body is decoded and then either
 * dropped as a relogin reply or passed to the reply callback and logged. A failure gets a toast
 * chosen by its code and then goes to the failure callback. The time-out is a process-wide atomic,
 * and the shared QNetworkAccessManager is created on first use behind a mutex.
 */
#include "network/gateway/NetRequestClass.h"

#include "network/gateway/GatewayJson.h"
#include "runtime/Console.h"
#include "runtime/JsonRead.h"
#include "runtime/ServiceSlot.h"
#include "support/SystemCacheTools.h"
#include "support/Toast.h"
#include "support/logging/Log.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace velmora {

namespace {

// A reply object whose "code" is this value is swallowed by handleBody, and only
// RequestEnds::onDropped hears of it.
constexpr qint64 kReloginCode = 10408;
constexpr std::chrono::milliseconds kDefaultTimeout{10000};

// Atomic because setTimeout may run on any thread while QtGatewayBackend reads it on the main
// thread in each send, so a change only applies to requests sent afterwards.
std::atomic<qint64> g_timeoutMs{kDefaultTimeout.count()};

// Everything one request needs until it ends; start moves it into a shared_ptr so both backend
// callbacks see the same copy.
struct Call {
    HttpMethod method;
    QString url;
    QJsonValue parameters;
    ReplyCallback onReply;
    ErrorCallback onFailure;
    QPointer<QObject> viewController;  // may be gone by the time the answer arrives
    // Set only by the RequestEnds overload; null for the classic GET and POST.
    std::function<void()> onDropped;
};

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

QString methodName(HttpMethod method)
{
    return method == HttpMethod::Post ? QStringLiteral("POST") : QStringLiteral("GET");
}

// POST adds the charset to Content-Type. The token is read from the user defaults on every
// request, so a new login applies to the next call.
GatewayBackend::Headers headersFor(HttpMethod method)
{
    const QByteArray contentType = method == HttpMethod::Post ? QByteArrayLiteral("application/json;charset=UTF-8")
                                                              : QByteArrayLiteral("application/json");
    QByteArray loginToken = SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("logintoken")).toString().toUtf8();
    // A null value would drop the header; without a token the gateway expects it empty.
    if (loginToken.isNull())
        loginToken = QByteArray("", 0);
    return {
        {QByteArrayLiteral("logintoken"), loginToken},
        {QByteArrayLiteral("clienttype"), QByteArrayLiteral("mac")},
        {QByteArrayLiteral("Content-Type"), contentType},
        {QByteArrayLiteral("User-Agent"), QByteArrayLiteral("app_velmora mac")},
    };
}

void handleBody(const Call& call, const QByteArray& body)
{
    // A bare value such as 200, or an undecodable body, is not an object, so the code test below
    // reads an empty object.
    const QJsonValue reply = gateway::decodeReply(body);
    if (json::integerOr(reply.toObject(), QStringLiteral("code")) == kReloginCode) {
        // The session is over; the client's answer to it is nothing (UtilTools::relogin stays empty)
        // and the reply reaches no caller. A caller that waits for its request to end is told it did.
        if (call.onDropped)
            call.onDropped();
        return;
    }
    if (call.onReply)
        call.onReply(reply);
    // Logged after the callback, and only for replies that were not dropped.
    VLOG_INFO(QStringLiteral("%1===%2 请求返回的数据===%3")
                  .arg(call.url, methodName(call.method), gateway::indentedText(reply)));
}

// Each failure gets exactly one toast. A time-out gets its warning icon whether or not a failure
// callback exists. Other failures get the icon toast when the caller handles failures, and
// otherwise a plain text toast over viewController, which is null once that object is gone. With
// QtGatewayBackend, a cancellation also arrives here as kCancelled and takes one of the
// non-time-out branches.
void handleFailure(const Call& call, const NetError& error)
{
    Toaster& toaster = Toaster::shared();
    if (error.code == NetError::kTimedOut) {
        toaster.showIcon(QStringLiteral("请求超时！"), QStringLiteral("input_warn"), nullptr);
    } else if (call.onFailure) {
        if (call.method == HttpMethod::Post)
            Console::line(QStringLiteral("POST request failed: %1 (code %2)").arg(error.message).arg(error.code));
        toaster.showIcon(QStringLiteral("您当前网络不佳！"), QStringLiteral("input_warn"), nullptr);
    } else {
        toaster.showText(QStringLiteral("网络错误，请重试"), call.viewController.data());
    }
    // Runs after the toast for every failure code, time-outs and cancellations included.
    if (call.onFailure)
        call.onFailure(error);
}

void start(Call call)
{
    const GatewayBackend::Headers headers = headersFor(call.method);
    const QByteArray body = call.method == HttpMethod::Post ? gateway::encodeCompact(call.parameters) : QByteArray();
    // method and url are copied out before the move below empties call.
    const HttpMethod method = call.method;
    const QString url = call.url;
    // Both lambdas hold this one Call, so it outlives the request whichever of them runs.
    auto shared = std::make_shared<const Call>(std::move(call));
    NetRequestClass::backend().send(
        method, url, headers, body, [shared](const QByteArray& replyBody) { handleBody(*shared, replyBody); },
        [shared](const NetError& error) { handleFailure(*shared, error); });
}

// The transport and every callback live on the main thread, whichever thread asked.
void startOnMainThread(Call call)
{
    // From the main thread the functor runs before invokeMethod returns; from any other thread it
    // is queued to the application object's thread. mutable lets the captured Call be moved into
    // start.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [call = std::move(call)]() mutable { start(std::move(call)); });
}

}  // namespace

// The URL already carries the signed query, so the GET goes out with an undefined parameters value
// and no dropped callback.
void NetRequestClass::NetRequestGET(const QString& url, const QJsonValue& parameters, ReplyCallback onReply,
                                    ErrorCallback onErrorCode, ErrorCallback onFailure, bool showProgress,
                                    const QString& stateTitle, QObject* viewController, bool allResponseBack)
{
    // Never invoked or read: the error-code callback, the progress overlay (no flow shows one) and
    // the all-response flag stay in the signature for the callers' sake.
    Q_UNUSED(parameters)
    Q_UNUSED(onErrorCode)
    Q_UNUSED(showProgress)
    Q_UNUSED(stateTitle)
    Q_UNUSED(allResponseBack)
    startOnMainThread(
        {HttpMethod::Get, url, QJsonValue(), std::move(onReply), std::move(onFailure), viewController, nullptr});
}

// In start, parameters becomes the compact JSON body; an undefined or null value sends no body.
void NetRequestClass::NetRequestPOST(const QString& url, const QJsonValue& parameters, ReplyCallback onReply,
                                     ErrorCallback onErrorCode, ErrorCallback onFailure, bool showProgress,
                                     const QString& stateTitle, QObject* viewController, bool allResponseBack)
{
    Q_UNUSED(onErrorCode)
    Q_UNUSED(showProgress)
    Q_UNUSED(stateTitle)
    Q_UNUSED(allResponseBack)
    startOnMainThread(
        {HttpMethod::Post, url, parameters, std::move(onReply), std::move(onFailure), viewController, nullptr});
}

// Unlike the classic overloads, a 10408 reply reaches ends.onDropped, so the caller still learns
// the request ended.
void NetRequestClass::NetRequestGET(const QString& url, RequestEnds ends, QObject* viewController)
{
    startOnMainThread({HttpMethod::Get, url, QJsonValue(), std::move(ends.onReply), std::move(ends.onFailure),
                       viewController, std::move(ends.onDropped)});
}

QNetworkAccessManager* NetRequestClass::manager()
{
    // The mutex serialises first use from several threads. The QPointer turns null if the manager
    // is deleted, and the next call then makes a new one.
    static QMutex mutex;
    static QPointer<QNetworkAccessManager> shared;
    const QMutexLocker lock(&mutex);
    if (!shared) {
        QCoreApplication* const app = QCoreApplication::instance();
        if (onMainThread()) {
            shared = new QNetworkAccessManager(app);
        } else {
            // Created elsewhere, it still has to live (and die) with the application on the main thread.
            shared = new QNetworkAccessManager;
            // A parent has to live in the same thread as its child, so setParent is queued to the
            // main thread after the move. The guarded copy skips it if the manager died in
            // between.
            shared->moveToThread(app->thread());
            QPointer<QNetworkAccessManager> created = shared;
            QMetaObject::invokeMethod(app, [created, app] {
                if (created)
                    created->setParent(app);
            });
        }
    }
    return shared;
}

void NetRequestClass::canclAllRequest()
{
    // Queued to the main thread like sending, since the backend and its in-flight list are used
    // there.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { backend().cancelAll(); });
}

void NetRequestClass::stopRequest()
{
    canclAllRequest();
}

// True when at least one non-loopback interface is up and running; an empty interface list gives
// false. This says nothing about whether the gateway itself can be reached.
bool NetRequestClass::judgeNetWorkReachability()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return std::any_of(interfaces.cbegin(), interfaces.cend(), [](const QNetworkInterface& candidate) {
        const QNetworkInterface::InterfaceFlags flags = candidate.flags();
        return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack);
    });
}

std::chrono::milliseconds NetRequestClass::timeout()
{
    return std::chrono::milliseconds(g_timeoutMs.load());
}

void NetRequestClass::setTimeout(std::chrono::milliseconds timeout)
{
    g_timeoutMs.store(timeout.count());
}

GatewayBackend& NetRequestClass::backend()
{
    return ServiceSlot<GatewayBackend>::get();
}

void NetRequestClass::setBackend(GatewayBackend* backend)
{
    ServiceSlot<GatewayBackend>::replace(backend);
}

}  // namespace velmora
