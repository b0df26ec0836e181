#pragma once

#include "models/RTMModel.h"
#include "models/TRTCModel.h"

#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>

namespace velmora {

// The examinee's help requests to the gateway: raise a hand, withdraw it, and report a link-mic.
// Shows the outcome through `showRaised` (true: the withdraw button, false: the raise button).
class HandRaiser : public QObject {
    Q_OBJECT
public:
    struct Sources {
        std::function<std::shared_ptr<RTMModel>()> messaging;  // the messaging login, may be null
        std::function<std::shared_ptr<TRTCModel>()> room;      // the room credentials, may be null
    };
    enum class Kind { Raise, Cancel, LinkReport };

    HandRaiser(Sources sources, std::function<void(bool raised)> showRaised, QObject* parent = nullptr);

    void handClick();
    void handCancelClick();
    void reportLink();

    // The request body; absent values go as empty texts.
    QJsonObject body(Kind kind) const;

private:
    void send(Kind kind);
    void replied(Kind kind, const QJsonObject& reply);
    void failed(Kind kind);
    void showAfterFailure(Kind kind);

    Sources m_sources;
    std::function<void(bool)> m_showRaised;
};

}  // namespace velmora
