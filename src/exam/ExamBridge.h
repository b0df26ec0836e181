#pragma once

#include "exam/ExamWebView.h"
#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace velmora {

// Texts handed to the page's script always travel as script string literals, whatever they hold.
QString jsStringLiteral(const QString& text);

// The exam page's address: <host>/client.html#/quize/<paperId>/<type>, the fragment kept as is.
QUrl examPageUrl(const QString& examPageHost, const QString& paperId, const QString& type);

// Whether a document may talk to the bridge: the main frame of the configured exam-page origin,
// over https (or http on a loopback address).
bool isTrustedExamOrigin(const QUrl& document, const QString& examPageHost);

// What the exam page does for one script message: the pure part of the bridge.
struct BridgeOutcome {
    QString logLine;                     // always logged
    int code = 0;                        // the request's code, 0 when there is none
    QString replyScript;                 // evaluated in the page when not empty
    std::optional<QVariantMap> alert;    // posted as "appdelegate_alertString"
    bool gameOver = false;               // send the exam-over channel message after the alert
};

class ExamBridge {
public:
    struct Inputs {
        QString examPageHost;
        QString loginToken;
        std::shared_ptr<ExamBaseModel> exam;
        std::shared_ptr<ExamBasePapersModel> paper;
    };

    static BridgeOutcome handle(const ScriptMessage& message, const Inputs& inputs);

    // The reply {"msg","code","requestId","data"} as the script that hands it to the page.
    static QString replyScript(const QJsonValue& requestId, const QJsonObject& data);
    // The client's force-submit command (20001) as the script that hands it to the page.
    static QString forceSubmitScript(const QString& requestId);
};

}  // namespace velmora
