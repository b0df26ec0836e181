/*
 * Declares the second-view pairing page: the delegate and models set by the container, the pairing
 * data taken from the server's answer, the refresh and retry tasks, and the presence registration.
 * The pairing accessors and refreshPending expose the latest answer's results and the state of the
 * timer.
 */
#pragma once

#include "login/SettingSecondPerspectiveViewControllerDelegate.h"
#include "runtime/NotificationCenter.h"
#include "runtime/RetryDelay.h"
#include "runtime/Task.h"

#include <QString>
#include <QWidget>

#include <memory>

class QJsonObject;
class QLabel;

namespace velmora {

struct ExamBaseModel;
struct ExamBasePapersModel;
class ThreeStateButton;

// The second-view pairing page: a QR code of the pairing code for the phone that joins as a second
// camera, the phone's online state, and the way on to the exam window. The pairing code is fetched
// again every 240 s while the page lives.
class SettingSecondPerspectiveViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;
    // Passed to UtilTools::qrImageForString as the size of the pairing code's image.
    static constexpr double kQrSize = 288;
    static constexpr Duration kRefreshInterval{240000};

    explicit SettingSecondPerspectiveViewController(QWidget* parent = nullptr);
    ~SettingSecondPerspectiveViewController() override;

    void setDelegate(SettingSecondPerspectiveViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }
    void setPaperModel(std::shared_ptr<ExamBasePapersModel> paper) { m_paperModel = std::move(paper); }

    // Starts the pairing request; the container calls it once the models are set.
    void initData();

    // Actions.
    void nextClick();
    void lastClick();
    void openJiankaoApp();
    void settingTips2View();
    void closeClick();

    // These stay empty until an answer with code 200 arrives; a later refusal keeps the previous
    // values.
    const QString& pairingCode() const { return m_pairingCode; }
    const QString& androidUrl() const { return m_androidUrl; }
    const QString& iosUrl() const { return m_iosUrl; }
    // True while the initData scheduled after a successful answer is still waiting to run.
    bool refreshPending() const { return m_refresh.isActive(); }

    QLabel* faceImageView() const { return m_faceImageView; }
    QWidget* view2Success() const { return m_view2Success; }
    QWidget* view3Success() const { return m_view3Success; }
    QWidget* tipSuccessView() const { return m_tipSuccessView; }
    QWidget* tip2View() const { return m_tip2View; }
    ThreeStateButton* lastBtn() const { return m_lastBtn; }
    ThreeStateButton* nextBtn() const { return m_nextBtn; }
    ThreeStateButton* openJiankaoBtn() const { return m_openJiankaoBtn; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout();
    void requestPairing(const QString& t);
    void pairingAnswered(const QJsonObject& reply);
    void retryLater();
    void user_recevied_message2(const Notification& note);
    void showConnected(bool connected);

    SettingSecondPerspectiveViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<ExamBaseModel> m_examModel;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    QString m_pairingCode;
    QString m_androidUrl;
    QString m_iosUrl;
    // Set on the first show, so showEvent calls initData only once.
    bool m_loaded = false;
    // Set by nextClick; once it is true, next does nothing and showEvent registers no observer.
    bool m_done = false;
    TaskHandle m_refresh;
    TaskHandle m_retry;
    // Reset by every pairing answer; next() supplies each retry's delay.
    RetryDelay m_retryDelay;
    // Active while the page listens for presence and p2p messages.
    ObserverToken m_presenceToken;

    QLabel* m_faceImageView = nullptr;
    QWidget* m_view2Success = nullptr;
    QWidget* m_view2SuccessBackground = nullptr;
    QWidget* m_view3Success = nullptr;
    QWidget* m_tipSuccessView = nullptr;
    QWidget* m_tip2View = nullptr;
    ThreeStateButton* m_lastBtn = nullptr;
    ThreeStateButton* m_nextBtn = nullptr;
    ThreeStateButton* m_openJiankaoBtn = nullptr;
};

}  // namespace velmora
