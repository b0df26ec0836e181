#pragma once

#include "runtime/RetryDelay.h"
#include "runtime/Task.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace velmora {

struct ExamBaseModel;
struct ExamBasePapersModel;
struct FaceModel;

// What the face verification page does apart from its widgets: the storage credentials, the photo's
// upload, the compare request and its answers, and the SMS-code fallback with its resend countdown.
// Gateway answers and timers never reach a flow that is gone.
class FaceCheckFlow : public QObject {
    Q_OBJECT
public:
    enum class State {
        Preview,        // live picture, photo button
        Checking,       // photo taken, upload and compare under way
        Passed,         // compare passed; next is open
        FailedAttempt,  // compare or upload failed; a new photo may be taken
        MayContinue,    // final failure, but the exam lets the examinee go on
        CodeEntry,      // final failure: identity proven by an SMS code
        Refused,        // final failure: no way into the exam
    };
    Q_ENUM(State)

    static constexpr qint64 kResendIntervalMs = 120000;
    static constexpr Duration kResendTick{800};

    explicit FaceCheckFlow(QObject* parent = nullptr);
    ~FaceCheckFlow() override;

    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }
    void setPaperModel(std::shared_ptr<ExamBasePapersModel> paper) { m_paperModel = std::move(paper); }

    // Fetches the storage credentials and announces them ("initCOS"); retried until they come.
    void requestCredentials();
    // The key of the upload request's user info that names the photo; the answer carries it back.
    static inline const QString kPhotoKey = QStringLiteral("facePhoto");

    // A new photo: uploaded as a "face" object; the compare follows its upload result.
    void submitPhoto(const QByteArray& jpeg);
    // The answer to an upload: a storage result with a key, or nothing, and the upload request's user
    // info. Only the answer for the photo on screen counts.
    void uploadFinished(const QVariant& result, const QVariantMap& upload);
    // Back to the live picture.
    void retake();

    // Sends the SMS code; a sent code starts the resend countdown.
    void sendCode();
    // Checks a typed code; codeAccepted() or a toast answers. One check at a time.
    void checkCode(const QString& code);

    State state() const { return m_state; }
    const QByteArray& imageData() const { return m_imageData; }
    std::shared_ptr<FaceModel> faceModel() const { return m_faceModel; }
    bool resendTicking() const { return m_resendTicker.isActive(); }
    qint64 codeSentAt() const { return m_codeSentAt; }

    // The caption of the resend button for the milliseconds left; empty when it may send again.
    static QString resendTitle(qint64 remainingMs);

Q_SIGNALS:
    void stateChanged(velmora::FaceCheckFlow::State state);
    // Failed attempts and passes, for the page's faceState.
    void attemptFinished(bool passed);
    // The resend button: its caption and whether it may be pressed.
    void resendButtonChanged(const QString& title, bool enabled);
    void codeAccepted();

private:
    void fetchCredentials(const QString& t);
    void retryCredentials();
    void verify(const QString& key, const QString& t, quint64 photo);
    void verificationAnswered(const QJsonObject& reply, bool inlinePhoto);
    void applyPolicy();
    void startResendCountdown();
    void resendTick();
    void setState(State state);

    std::shared_ptr<ExamBaseModel> m_examModel;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    std::shared_ptr<FaceModel> m_faceModel;
    State m_state = State::Preview;
    QByteArray m_imageData;
    // Which upload answer is current: a retake or a newer photo makes older answers stale.
    quint64 m_photoNumber = 0;

    RetryDelay m_credentialRetryDelay;
    TaskHandle m_credentialRetry;

    qint64 m_codeSentAt = 0;
    TaskHandle m_resendTicker;
    bool m_codeCheckPending = false;
};

}  // namespace velmora
