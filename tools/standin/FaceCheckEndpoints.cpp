/*
 * Answers the face-check, SMS-code and pairing endpoints from the scenario's face and secondView
 * settings, keeping counters and the latest codes between calls. routes hands the gateway lambdas
 * bound to this object. compare counts each compare that passes its body checks and spends the
 * refusal budget first. sendSmsCode and checkSmsCode share one pending code, and pairing issues a
 * new code on each call.
 */
#include "FaceCheckEndpoints.h"

#include "StandinLog.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace velmora::standin {

namespace {

using Answer = GatewayServer::Answer;
using Call = GatewayServer::Call;
using Method = GatewayServer::Method;

QString sixDigits()
{
    // A random number below one million, padded with zeros to six digits, e.g. 4217 gives 004217.
    return QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

}  // namespace

// The refusal budget starts at refuseFirst (0 when absent); refuseNextCompare adds to it later.
FaceCheckEndpoints::FaceCheckEndpoints(const Scenario& scenario, const StandinLog& log)
    : m_scenario(scenario), m_log(log), m_refusalsLeft(scenario.face.value(QStringLiteral("refuseFirst")).toInt(0))
{
}

std::vector<GatewayServer::Route> FaceCheckEndpoints::routes()
{
    // All five routes need a full signature and a login; the two compares are POST, the SMS and
    // pairing routes GET.
    return {
        {QStringLiteral("examinee/api/common/face"), Method::Post, SignForm::Full, true,
         [this](const Call& call) { return compare(call, true); }},
        {QStringLiteral("examinee/api/common/dun/face"), Method::Post, SignForm::Full, true,
         [this](const Call& call) { return compare(call, false); }},
        {QStringLiteral("examinee/api/common/smcode"), Method::Get, SignForm::Full, true,
         [this](const Call&) { return sendSmsCode(); }},
        {QStringLiteral("examinee/api/common/checkcode"), Method::Get, SignForm::Full, true,
         [this](const Call& call) { return checkSmsCode(call); }},
        {QStringLiteral("examinee/2view/authurl"), Method::Get, SignForm::Full, true,
         [this](const Call& call) { return pairing(call); }},
    };
}

Answer FaceCheckEndpoints::compare(const Call& call, bool inlinePhoto)
{
    const QJsonDocument doc = QJsonDocument::fromJson(call.body);
    if (!doc.isObject())
        return {GatewayServer::failure(400, QStringLiteral("请求参数错误")), QStringLiteral("body is not a JSON object")};
    const QJsonObject body = doc.object();
    const QString key = body.value(QStringLiteral("picUrl")).toString();
    if (key.isEmpty())
        return {GatewayServer::failure(400, QStringLiteral("缺少照片")), QStringLiteral("no picUrl")};
    // Only the inline route checks a photo. A failed base64 decode gives an empty array, which
    // then fails the start check as well.
    if (inlinePhoto) {
        const QByteArray photo = QByteArray::fromBase64(body.value(QStringLiteral("image64")).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
        if (!photo.startsWith("\xff\xd8"))
            return {GatewayServer::failure(400, QStringLiteral("照片无效")), QStringLiteral("image64 is not a JPEG")};
    }
    // Counted only after the body checks pass, so count reflects the compares that reached a
    // verdict.
    ++m_compares;
    const QString msg = m_scenario.face.value(QStringLiteral("msg")).toString(QStringLiteral("人脸比对未通过"));
    // Refusals come before the configured status: with refuseFirst 2, compares 1 and 2 get status
    // 2, and compare 3 gets face.status.
    if (m_refusalsLeft > 0) {
        --m_refusalsLeft;
        const QString policy = m_scenario.face.value(QStringLiteral("faceFailedProcess")).toString(QStringLiteral("1"));
        const QJsonObject data{{QStringLiteral("status"), 2}, {QStringLiteral("faceFailedProcess"), policy},
                               {QStringLiteral("count"), m_compares}};
        return {QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("msg"), msg}, {QStringLiteral("data"), data}},
                QStringLiteral("compare %1: final failure, policy %2").arg(key, policy)};
    }
    const int status = m_scenario.face.value(QStringLiteral("status")).toInt(0);
    // This branch always sends policy "0"; only the final failure above carries the scenario's
    // policy.
    const QJsonObject data{{QStringLiteral("status"), status}, {QStringLiteral("faceFailedProcess"), QStringLiteral("0")},
                           {QStringLiteral("count"), m_compares}};
    return {QJsonObject{{QStringLiteral("code"), 200},
                        {QStringLiteral("msg"), status == 0 ? QStringLiteral("success") : msg},
                        {QStringLiteral("data"), data}},
            QStringLiteral("compare %1: status %2").arg(key).arg(status)};
}

Answer FaceCheckEndpoints::sendSmsCode()
{
    // Each request replaces the previous code, so only the latest code is accepted.
    m_smsCode = sixDigits();
    const QString phone = m_scenario.profile.value(QStringLiteral("phone")).toString();
    m_log.line(QStringLiteral("SMS to %1: 验证码 %2").arg(phone, m_smsCode));
    return {GatewayServer::success(), QStringLiteral("SMS code sent")};
}

Answer FaceCheckEndpoints::checkSmsCode(const Call& call)
{
    const QString code = call.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // With no code pending, any code from the query is refused, an empty one included.
    if (m_smsCode.isEmpty() || code != m_smsCode)
        return {GatewayServer::failure(500, QStringLiteral("验证码错误")), QStringLiteral("wrong SMS code")};
    // A code is good for one check.
    m_smsCode.clear();
    return {GatewayServer::success(), QStringLiteral("SMS code accepted")};
}

Answer FaceCheckEndpoints::pairing(const Call& call)
{
    m_pairingCode = sixDigits();
    QJsonObject data{{QStringLiteral("code"), m_pairingCode}};
    const QString android = m_scenario.secondView.value(QStringLiteral("androidUrl")).toString();
    const QString ios = m_scenario.secondView.value(QStringLiteral("iosUrl")).toString();
    // An empty address leaves its key out of the reply.
    if (!android.isEmpty())
        data.insert(QStringLiteral("anroidurl"), android);
    if (!ios.isEmpty())
        data.insert(QStringLiteral("iosurl"), ios);
    // examType only goes into the log note; it does not change the reply.
    const QString examType = call.query.queryItemValue(QStringLiteral("examType"), QUrl::FullyDecoded);
    return {GatewayServer::success(data), QStringLiteral("pairing code %1 (examType %2)").arg(m_pairingCode, examType)};
}

}  // namespace velmora::standin
