/*
 * Turns script messages from the exam web page into a BridgeOutcome. handle logs "log" and unknown
 * names and ignores messages that are not from the main frame of the configured exam origin. It
 * reads a numeric code from a map body: codes 10001 to 10004 get a reply script, and 10005 to
 * 10008 raise alerts, most of which also end the exam. Reply and command scripts embed compact
 * JSON as a single-quoted literal built by jsStringLiteral. examPageUrl and isTrustedExamOrigin
 * both start from the same configured host.
 */
#include "exam/ExamBridge.h"

#include "runtime/JsonRead.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>

namespace velmora {

namespace {

QVariantMap alertInfo(const QString& content)
{
    return {{QStringLiteral("title"), QStringLiteral("提示")},
            {QStringLiteral("content"), content},
            {QStringLiteral("imageName"), QStringLiteral("tip_warn")},
            {QStringLiteral("num"), QStringLiteral("1")}};
}

// The body's code as an integer, as a lenient reader takes it: whole numbers in range and decimal
// texts; anything else is 0 (no code).
qint64 codeOf(const QVariantMap& body)
{
    // String codes are trimmed first, so " 10003 " reads as 10003.
    const QVariant code = body.value(QStringLiteral("code"));
    if (code.typeId() == QMetaType::QString)
        return json::integer(QJsonValue(code.toString().trimmed())).value_or(0);
    return json::integer(QJsonValue::fromVariant(code)).value_or(0);
}

QString bodyText(const QVariant& body)
{
    // Objects and arrays become compact JSON; any other value uses QVariant's own text.
    const QJsonValue json = QJsonValue::fromVariant(body);
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    return body.toString();
}

QString origin(const QUrl& url)
{
    // Scheme and host are lowercased. An https URL without a port compares as port 443 and any
    // other scheme as 80, so an explicit :443 and none give the same origin.
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
           + QString::number(url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80));
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress only parses literal addresses. Any other name than localhost yields a null
    // address and counts as not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

QString jsStringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\'': out += QStringLiteral("\\'"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'<': out += QStringLiteral("\\u003C"); break;
        case u'>': out += QStringLiteral("\\u003E"); break;
        default:
            if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0x7F)
                out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QUrl examPageUrl(const QString& examPageHost, const QString& paperId, const QString& type)
{
    QString host = examPageHost;
    // Trailing slashes are dropped so that a host given with or without one yields the same URL.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // The page routes on its fragment; QUrl must keep it exactly as written.
    return QUrl(QStringLiteral("%1/client.html#/quize/%2/%3").arg(host, paperId, type), QUrl::StrictMode);
}

bool isTrustedExamOrigin(const QUrl& document, const QString& examPageHost)
{
    const QUrl configured(examPageHost);
    if (!document.isValid() || !configured.isValid() || configured.host().isEmpty())
        return false;
    const QString scheme = configured.scheme().toLower();
    // Plain http is allowed only for a loopback host; every other host must use https.
    const bool schemeAllowed =
        scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(configured.host()));
    return schemeAllowed && origin(document) == origin(configured);
}

QString ExamBridge::replyScript(const QJsonValue& requestId, const QJsonObject& data)
{
    // The code goes out as the string "200", not as a number.
    const QJsonObject reply{{QStringLiteral("msg"), QStringLiteral("success")},
                            {QStringLiteral("code"), QStringLiteral("200")},
                            {QStringLiteral("requestId"), requestId},
                            {QStringLiteral("data"), data}};
    const QString json = QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    return QStringLiteral("onClientMessage(%1)").arg(jsStringLiteral(json));
}

QString ExamBridge::forceSubmitScript(const QString& requestId)
{
    // Here the code is a JSON number, unlike the string code in replyScript.
    const QJsonObject command{{QStringLiteral("code"), 20001}, {QStringLiteral("requestId"), requestId}};
    const QString json = QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
    return QStringLiteral("CallJsCCmd(%1)").arg(jsStringLiteral(json));
}

BridgeOutcome ExamBridge::handle(const ScriptMessage& message, const Inputs& inputs)
{
    BridgeOutcome outcome;
    const QString body = bodyText(message.body);
    if (message.name == QLatin1String("log")) {
        outcome.logLine = QStringLiteral("返回的日志信息是====%1===%2").arg(body, message.name);
        return outcome;
    }
    if (message.name != QLatin1String("clienPostMessage")) {
        outcome.logLine = QStringLiteral("返回的未定义信息是====%1===%2").arg(body, message.name);
        return outcome;
    }
    // The origin is checked before the body is read, so a page that is not trusted never gets an
    // answer.
    if (!message.mainFrame || !isTrustedExamOrigin(message.pageUrl, inputs.examPageHost)) {
        outcome.logLine = QStringLiteral("bridge: request from %1 (%2) not answered")
                              .arg(message.pageUrl.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo),
                                   message.mainFrame ? QStringLiteral("main frame") : QStringLiteral("sub-frame"));
        return outcome;
    }
    if (message.body.typeId() != QMetaType::QVariantMap) {
        outcome.logLine = QStringLiteral("返回的 10005-10008 信息是====%1===%2").arg(body, message.name);
        return outcome;
    }
    const QVariantMap request = message.body.toMap();
    const QJsonValue requestId = QJsonValue::fromVariant(request.value(QStringLiteral("requestId")));
    const qint64 code = codeOf(request);
    // Codes outside the int range become 0.
    outcome.code = static_cast<int>(code >= 0 && code <= INT_MAX ? code : 0);
    // Without exam data, a default ExamBaseInfoModel is used, so 10003 still answers with default
    // fields.
    const ExamBaseInfoModel info = inputs.exam && inputs.exam->examInfoModel ? *inputs.exam->examInfoModel
                                                                             : ExamBaseInfoModel{};
    switch (code) {
    case 10001:
        outcome.replyScript = replyScript(requestId, {{QStringLiteral("logintoken"), inputs.loginToken},
                                                      {QStringLiteral("clienttype"), QStringLiteral("mac")}});
        break;
    case 10002:
        outcome.replyScript = replyScript(requestId, {{QStringLiteral("clienttype"), QStringLiteral("mac")}});
        break;
    case 10003:
        outcome.replyScript = replyScript(
            requestId, {{QStringLiteral("examId"), info.exam_id},
                        {QStringLiteral("title"), info.exam_name},
                        {QStringLiteral("enablePaperWatermark"), info.enablePaperWatermark},
                        {QStringLiteral("enableCopy"), info.enableCopy},
                        {QStringLiteral("answerMode"), info.answerMode},
                        {QStringLiteral("watermarkContent"), inputs.exam ? inputs.exam->watermarkContent : QString()},
                        {QStringLiteral("quitMode"), info.quitMode}});
        break;
    case 10004:
        outcome.replyScript = replyScript(requestId, {{QStringLiteral("secretkey"), QString()}});
        break;
    case 10005:
        outcome.alert = alertInfo(QStringLiteral("您已交卷"));
        outcome.gameOver = true;
        break;
    case 10006:
        outcome.logLine = QStringLiteral("token 过期或者账号在其它地方登录");
        outcome.alert = alertInfo(QStringLiteral("TOKEN过期或者您的账号在其它地方登录"));
        // 10006 returns with its own log line and alert but does not set gameOver.
        return outcome;
    case 10007:
        outcome.alert = alertInfo(QStringLiteral("您已被强制交卷"));
        outcome.gameOver = true;
        break;
    case 10008:
        outcome.alert = alertInfo(QStringLiteral("已到考试截止时间"));
        outcome.gameOver = true;
        break;
    default:
        // Unknown codes clear outcome.code and log the same text as a non-map body.
        outcome.code = 0;
        outcome.logLine = QStringLiteral("返回的 10005-10008 信息是====%1===%2").arg(body, message.name);
        return outcome;
    }
    // Only the handled codes reach this log line.
    outcome.logLine = QStringLiteral("bridge: request %1").arg(code);
    return outcome;
}

}  // namespace velmora
