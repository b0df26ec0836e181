#pragma once

#include "network/gateway/GatewayBackend.h"
#include "network/gateway/GatewayTypes.h"

#include <QObject>

#include <chrono>

class QNetworkAccessManager;

namespace velmora {

// Every request to the platform gateway. Callers pass the full signed URL. Both operations return
// at once; callbacks run later on the main thread, also when the call came from another thread.
class NetRequestClass {
public:
    // GET: the arguments travel in the URL, so `parameters` is ignored (kept for the call shape).
    static void NetRequestGET(const QString& url, const QJsonValue& parameters, ReplyCallback onReply,
                              ErrorCallback onErrorCode, ErrorCallback onFailure, bool showProgress = false,
                              const QString& stateTitle = QStringLiteral("正在查询.."), QObject* viewController = nullptr,
                              bool allResponseBack = true);
    // POST: `parameters` is the JSON body.
    static void NetRequestPOST(const QString& url, const QJsonValue& parameters, ReplyCallback onReply,
                               ErrorCallback onErrorCode, ErrorCallback onFailure, bool showProgress = false,
                               const QString& stateTitle = QStringLiteral("正在查询.."), QObject* viewController = nullptr,
                               bool allResponseBack = true);

    // How a request ends, for a caller that holds a flow open until it does: the reply, a transport
    // failure (the time-out included, after its toast), or a reply the gateway keeps to itself
    // (code 10408: no reply callback, no toast, no log line, but the caller learns the request ended).
    struct RequestEnds {
        ReplyCallback onReply;
        ErrorCallback onFailure;
        std::function<void()> onDropped;
    };
    static void NetRequestGET(const QString& url, RequestEnds ends, QObject* viewController = nullptr);

    // The shared HTTP client of the production backend (created on first use, main thread).
    static QNetworkAccessManager* manager();
    static void canclAllRequest();
    static void stopRequest();
    // Whether any network interface is up and running (not loopback).
    static bool judgeNetWorkReachability();

    // Request time-out; 10 s. Tests shorten it.
    static std::chrono::milliseconds timeout();
    static void setTimeout(std::chrono::milliseconds timeout);

    static GatewayBackend& backend();
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setBackend(GatewayBackend* backend);
};

}  // namespace velmora
