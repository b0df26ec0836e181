#pragma once

// What the application delegate must provide to its EnvironmentMonitor. The delegate owns one
// monitor (constructed with itself as host), calls start() at launch, restart() from
// resetSystemArgs, and sheetConfirmed(num) when the OK of one of its one-button sheets has a num
// above 10. Everything is called on the main thread.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

class MonitorHost {
public:
    virtual ~MonitorHost() = default;

    // showAlert:content:imageName:num: a new one-button sheet (popVC) on the current window; no
    // sheet without a window. Its OK comes back to the delegate's popWindowOkBtnClick:.
    virtual void showAlert(const QString& title, const QString& content, const QString& imageName, qint64 num) = 0;
    // The type of the joined paper (paperModel.type), or nothing before the join (no paperModel).
    virtual std::optional<QString> joinedPaperType() const = 0;
    // rtmModel.teamGroup; empty without a messaging login.
    virtual QString teamGroup() const = 0;
    // webSocket.sendMsg: one text frame on the messaging channel, dropped unless the channel is open.
    virtual void sendChannelMessage(const QString& frame) = 0;
};

}  // namespace velmora
