/*
 * Drives the face check. It fetches the storage credentials (asked again after
 * m_credentialRetryDelay until they come), uploads the photo by a notification, and compares the
 * stored photo through the gateway. It then sets a state from the reply and the failure policy.
 * m_photoNumber ties each upload and compare to the photo on screen: submitPhoto and retake
 * increment it, so answers for an older photo are dropped. It also sends and checks an SMS code
 * and drives the resend countdown. All state changes go through setState, which emits
 * stateChanged.
 */
#include "login/FaceCheckFlow.h"

#include "models/CosModel.h"
#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"
#include "models/FaceModel.h"
#include "network/gateway/NetRequestClass.h"
#include "network/storage/ObjectStorage.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

#include <QPointer>

namespace velmora {

namespace {

const QString kCredentialsPath = QStringLiteral("examinee/api/cos/auth");
// Used when the exam's faceType is "base64": the photo travels inline. kStoredComparePath is used
// otherwise, and the server reads the uploaded object.
const QString kInlineComparePath = QStringLiteral("examinee/api/common/face");
const QString kStoredComparePath = QStringLiteral("examinee/api/common/dun/face");
const QString kSendCodePath = QStringLiteral("examinee/api/common/smcode");
const QString kCheckCodePath = QStringLiteral("examinee/api/common/checkcode");

bool succeeded(const QJsonObject& reply)
{
    return json::integerOr(reply, QStringLiteral("code")) == 200;
}

QString messageOf(const QJsonObject& reply)
{
    return json::text(reply.value(QStringLiteral("msg"))).value_or(QString());
}

}  // namespace

FaceCheckFlow::FaceCheckFlow(QObject* parent) : QObject(parent) {}

FaceCheckFlow::~FaceCheckFlow()
{
    // Stops both scheduled tasks so neither fires into a destroyed object.
    m_credentialRetry.cancel();
    m_resendTicker.cancel();
}

void FaceCheckFlow::requestCredentials()
{
    // Cancels a scheduled retry so a direct request and that retry never both run.
    m_credentialRetry.cancel();
    QPointer<FaceCheckFlow> self(this);
    UtilTools::getTimestamp([self](const QString& t) {
        if (self)
            self->fetchCredentials(t);
    });
}

void FaceCheckFlow::fetchCredentials(const QString& t)
{
    QPointer<FaceCheckFlow> self(this);
    const auto failed = [self](const NetError&) {
        if (self)
            self->retryCredentials();
    };
    // Both failure callbacks are `failed`, so either kind of failure asks again.
    NetRequestClass::NetRequestGET(
        UtilTools::formatUrl(kCredentialsPath, {{QStringLiteral("t"), t}}), {},
        [self](const QJsonValue& reply) {
            if (!self)
                return;
            const QJsonObject object = reply.toObject();
            const QJsonValue data = object.value(QStringLiteral("data"));
            // A success without a data object carries no credentials: asked again like a refusal.
            if (!succeeded(object) || !data.isObject()) {
                self->retryCredentials();
                return;
            }
            // A success resets the delay, so a later failure starts again from the first delay.
            self->m_credentialRetryDelay.reset();
            // The credentials are not kept here; they go out as "initCOS" for the storage side.
            NotificationCenter::defaultCenter().post(QStringLiteral("initCOS"),
                                                     QVariant::fromValue(CosModel::modelWithDict(data.toObject())));
        },
        failed, failed);
}

void FaceCheckFlow::retryCredentials()
{
    // Asked again until they come, but never in a tight loop against a failing gateway.
    const Duration delay = m_credentialRetryDelay.next();
    VLOG_INFO(QStringLiteral("face check: storage credentials not received, asked again in %1 s")
                  .arg(delay.count() / 1000.0));
    m_credentialRetry.cancel();
    m_credentialRetry = Scheduler::shared().after(delay, this, [this] { requestCredentials(); });
}

void FaceCheckFlow::submitPhoto(const QByteArray& jpeg)
{
    // The bytes are kept because an inline compare sends them base64-encoded later.
    m_imageData = jpeg;
    // The number is raised before the upload and travels with it under kPhotoKey, so
    // uploadFinished can tell which photo an answer belongs to.
    ++m_photoNumber;
    setState(State::Checking);
    // An empty photo still sets Checking but posts no upload, so no answer will arrive for this
    // number.
    if (!m_imageData.isEmpty()) {
        NotificationCenter::defaultCenter().post(
            QStringLiteral("cos_uploadByFile"), m_imageData,
            {{QStringLiteral("cosType"), QStringLiteral("face")}, {kPhotoKey, m_photoNumber}});
    }
}

void FaceCheckFlow::uploadFinished(const QVariant& result, const QVariantMap& upload)
{
    // An answer for a photo the examinee has already put aside changes nothing: uploads of an
    // earlier photo may finish after the one on screen was taken.
    const QVariant photo = upload.value(kPhotoKey);
    // Example: photo 3 is uploading and the examinee retakes, so the number becomes 4. When upload
    // 3 finishes, 3 ≠ 4 and nothing changes.
    if (m_state != State::Checking || !photo.isValid() || photo.toULongLong() != m_photoNumber)
        return;
    // Any result that is not a PutObjectResult gives an empty key and counts as a failed attempt.
    const QString key = result.canConvert<storage::PutObjectResult>()
                            ? result.value<storage::PutObjectResult>().key
                            : QString();
    if (key.isEmpty()) {
        VLOG_INFO(QStringLiteral("face check: the photo was not stored"));
        setState(State::FailedAttempt);
        Q_EMIT attemptFinished(false);
        return;
    }
    QPointer<FaceCheckFlow> self(this);
    // The photo number is captured now, so verify can tell whether a retake happened while the
    // timestamp was fetched.
    UtilTools::getTimestamp([self, key, photo = m_photoNumber](const QString& t) {
        if (self)
            self->verify(key, t, photo);
    });
}

void FaceCheckFlow::verify(const QString& key, const QString& t, quint64 photo)
{
    // Checked again because the timestamp may arrive after a retake or a state change.
    if (photo != m_photoNumber || m_state != State::Checking)
        return;
    // Without an exam model the stored-photo comparison is used.
    const bool inlinePhoto = m_examModel && m_examModel->faceType == QLatin1String("base64");
    const QJsonObject body{
        {QStringLiteral("image64"), inlinePhoto ? QString::fromLatin1(m_imageData.toBase64()) : QString()},
        {QStringLiteral("picUrl"), key},
        {QStringLiteral("type"), m_paperModel ? m_paperModel->type : QString()},
    };
    const QString url = UtilTools::escapeUrl(
        UtilTools::formatUrl(inlinePhoto ? kInlineComparePath : kStoredComparePath, {{QStringLiteral("t"), t}}));
    VLOG_INFO(QStringLiteral("face check: compare %1").arg(inlinePhoto ? QStringLiteral("with the photo")
                                                                        : QStringLiteral("by the stored photo")));
    QPointer<FaceCheckFlow> self(this);
    NetRequestClass::NetRequestPOST(
        url, body,
        [self, inlinePhoto, photo](const QJsonValue& reply) {
            // Compare failures are ignored. The state stays Checking, and retake is allowed from
            // Checking.
            if (self && photo == self->m_photoNumber && self->m_state == State::Checking)
                self->verificationAnswered(reply.toObject(), inlinePhoto);
        },
        [](const NetError&) {}, [](const NetError&) {});
}

void FaceCheckFlow::verificationAnswered(const QJsonObject& reply, bool inlinePhoto)
{
    if (!succeeded(reply)) {
        VLOG_INFO(QStringLiteral("face check: compare refused (code %1)")
                      .arg(json::decimalTextOr(reply, QStringLiteral("code"), QStringLiteral("none"))));
        UtilTools::showOnlyText(messageOf(reply));
        // By the stored photo the page keeps waiting; the examinee may take the photo again.
        if (inlinePhoto) {
            setState(State::FailedAttempt);
            Q_EMIT attemptFinished(false);
        }
        return;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    m_faceModel = FaceModel::modelWithDict(data);
    // A success without a readable status is no pass.
    const std::optional<qint64> status = json::integer(data.value(QStringLiteral("status")));
    VLOG_INFO(QStringLiteral("face check: status %1, policy %2")
                  .arg(status ? QString::number(*status) : QStringLiteral("none"), m_faceModel->faceFailedProcess));
    // Status 0 passes, status 2 hands the decision to the failure policy, and any other status
    // fails with the server's message.
    if (status == 0) {
        setState(State::Passed);
        Q_EMIT attemptFinished(true);
    } else if (status == 2) {
        applyPolicy();
    } else {
        setState(State::FailedAttempt);
        Q_EMIT attemptFinished(false);
        UtilTools::showOnlyText(messageOf(reply));
    }
}

void FaceCheckFlow::applyPolicy()
{
    const QString policy = m_faceModel->faceFailedProcess;
    // Policy "0" lets the examinee continue, "1" asks for an SMS code, and "2" refuses.
    if (policy == QLatin1String("0"))
        setState(State::MayContinue);
    else if (policy == QLatin1String("1"))
        setState(State::CodeEntry);
    else if (policy == QLatin1String("2"))
        setState(State::Refused);
    // Any other policy: the page stays as it is.
}

void FaceCheckFlow::retake()
{
    // From Passed, MayContinue, CodeEntry or Refused a retake does nothing.
    if (m_state != State::Checking && m_state != State::FailedAttempt && m_state != State::Preview)
        return;
    // Raising the number orphans any upload or compare still in flight for the old photo.
    ++m_photoNumber;
    setState(State::Preview);
}

void FaceCheckFlow::sendCode()
{
    QPointer<FaceCheckFlow> self(this);
    UtilTools::getTimestamp([self](const QString& t) {
        if (!self)
            return;
        NetRequestClass::NetRequestGET(
            UtilTools::formatUrl(kSendCodePath, {{QStringLiteral("t"), t}}), {},
            [self](const QJsonValue& reply) {
                if (!self)
                    return;
                const QJsonObject object = reply.toObject();
                if (!succeeded(object)) {
                    UtilTools::showOnlyText(messageOf(object));
                    return;
                }
                VLOG_INFO(QStringLiteral("face check: SMS code sent"));
                // The send time comes from the server clock, the same clock resendTick reads, so
                // both ends of the countdown match.
                UtilTools::getServerTime([self](const QString& now) {
                    if (!self)
                        return;
                    self->m_codeSentAt = now.toLongLong();
                    self->startResendCountdown();
                });
            },
            [](const NetError&) {}, [](const NetError&) {});
    });
}

void FaceCheckFlow::startResendCountdown()
{
    // The button is disabled with an empty title at once, before the first tick.
    Q_EMIT resendButtonChanged(QString(), false);
    // Only one ticker runs. A later send moves m_codeSentAt, and the running ticker simply counts
    // from the new time.
    if (!m_resendTicker.isActive())
        m_resendTicker = Scheduler::shared().every(kResendTick, this, [this] { resendTick(); });
}

void FaceCheckFlow::resendTick()
{
    qint64 now = 0;
    UtilTools::getServerTime([&now](const QString& t) { now = t.toLongLong(); });
    // The remaining time is the send time plus kResendIntervalMs minus now, in milliseconds.
    const qint64 remaining = m_codeSentAt + kResendIntervalMs - now;
    // At exactly 0 the button still shows "重发(0s)" and stays disabled. Only below 0 does the
    // ticker stop and the button come back enabled.
    if (remaining < 0) {
        m_resendTicker.cancel();
        Q_EMIT resendButtonChanged(resendTitle(remaining), true);
        return;
    }
    Q_EMIT resendButtonChanged(resendTitle(remaining), false);
}

QString FaceCheckFlow::resendTitle(qint64 remainingMs)
{
    if (remainingMs < 0)
        return QStringLiteral("重发验证码");
    // Integer division truncates: 45,600 ms shows as "重发(45s)".
    return QStringLiteral("重发(%1s)").arg(remainingMs / 1000);
}

void FaceCheckFlow::checkCode(const QString& code)
{
    // A second check while one is pending is ignored. The flag clears on a reply or on either
    // failure.
    if (m_codeCheckPending)
        return;
    m_codeCheckPending = true;
    QPointer<FaceCheckFlow> self(this);
    UtilTools::getTimestamp([self, code](const QString& t) {
        if (!self)
            return;
        const auto done = [self](const NetError&) {
            if (self)
                self->m_codeCheckPending = false;
        };
        NetRequestClass::NetRequestGET(
            UtilTools::formatUrl(kCheckCodePath, {{QStringLiteral("t"), t}, {QStringLiteral("code"), code}}), {},
            [self](const QJsonValue& reply) {
                if (!self)
                    return;
                // The flag is cleared before the code is examined, so a refused code can be tried
                // again at once.
                self->m_codeCheckPending = false;
                const QJsonObject object = reply.toObject();
                if (!succeeded(object)) {
                    UtilTools::showOnlyText(messageOf(object));
                    return;
                }
                VLOG_INFO(QStringLiteral("face check: SMS code accepted"));
                Q_EMIT self->codeAccepted();
            },
            done, done);
    });
}

void FaceCheckFlow::setState(State state)
{
    // The state is stored before the signal, so handlers that read it see the new value.
    m_state = state;
    Q_EMIT stateChanged(state);
}

}  // namespace velmora
