/*
 * Declares the face verification page: a fixed 640 by 400 widget whose child widgets are created
 * by buildLayout and restyled by applyState from FaceCheckFlow states. The exam and paper models
 * arrive through setters, and the delegate hears the outcome. The page keeps its own state beside
 * the flow: a DeviceManager pointer, the camera flags, two scheduled tasks (camera start and
 * spinner) and two notification registrations. The button actions are public members, so the
 * wizard can run them directly.
 */
#pragma once

#include "login/FaceCheckFlow.h"
#include "login/SettingFaceCheckViewControllerDelegate.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;

namespace velmora {

struct ExamBaseModel;
struct ExamBasePapersModel;
class ThreeStateButton;
class VideoFrameView;

namespace platform {
class DeviceManager;
}

// The face verification page, last page of the device-check wizard: a photo from the camera, its
// upload and the compare request, with an SMS-code fallback. The widgets follow the states of
// FaceCheckFlow; the camera and the invigilator's skip are the page's own.
class SettingFaceCheckViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;
    // Duration counts are milliseconds, as the second-view page's log shows, so these are 100 ms
    // and 1000 ms.
    static constexpr Duration kCameraStartDelay{100};
    static constexpr Duration kSpinnerStep{1000};
    // m_topValue starts at kTopValue (0); kRefusedTopValue (-10) is the other named value, and
    // topValue() reports the current one.
    static constexpr int kTopValue = 0;
    static constexpr int kRefusedTopValue = -10;

    explicit SettingFaceCheckViewController(QWidget* parent = nullptr);
    ~SettingFaceCheckViewController() override;

    // Stored as a plain pointer that nothing here clears, so a delegate destroyed before the page
    // must be replaced first.
    void setDelegate(SettingFaceCheckViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setExamModel(std::shared_ptr<ExamBaseModel> exam);
    void setPaperModel(std::shared_ptr<ExamBasePapersModel> paper);
    // Stored as given, with no check on the text; the delegate's back operations take a string of
    // the same kind.
    void setFaceState(const QString& state) { m_faceState = state; }
    const QString& faceState() const { return m_faceState; }
    // The wizard's tip button shows the page's tip panel.
    void settingTips2View();

    // Actions of the page's buttons.
    void photoFaceClick();
    void rephotoClick();
    void yzmClick();
    void nextClick();
    void lastClick();
    void closeClick();

    // Dereferences m_flow with no null check, so callers rely on it being set for the page's whole
    // life.
    FaceCheckFlow& flow() { return *m_flow; }

    // Element access, named as the layout names them.
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* idcardLabel() const { return m_idcardLabel; }
    VideoFrameView* faceView() const { return m_faceView; }
    QLabel* faceImageView() const { return m_faceImageView; }
    QWidget* btnsView() const { return m_btnsView; }
    ThreeStateButton* photoBtn() const { return m_photoBtn; }
    ThreeStateButton* faceBtn() const { return m_faceBtn; }
    ThreeStateButton* checkingBtn() const { return m_checkingBtn; }
    QLabel* loadingImage() const { return m_loadingImage; }
    ThreeStateButton* remakeBtn() const { return m_remakeBtn; }
    QWidget* tipSuccessView() const { return m_tipSuccessView; }
    QWidget* tipFailView() const { return m_tipFailView; }
    ThreeStateButton* failLabel() const { return m_failLabel; }
    QWidget* tip2View() const { return m_tip2View; }
    QWidget* secBackView() const { return m_secBackView; }
    QWidget* secView() const { return m_secView; }
    QLabel* phoneLabel() const { return m_phoneLabel; }
    QLineEdit* yzmLabel() const { return m_yzmLabel; }
    ThreeStateButton* yzmBtn() const { return m_yzmBtn; }
    ThreeStateButton* lastBtn() const { return m_lastBtn; }
    ThreeStateButton* nextBtn() const { return m_nextBtn; }
    int topValue() const { return m_topValue; }
    bool cameraRunning() const { return m_cameraRunning; }
    // spinnerTurning reports whether the m_spinner task is still active; spinnerQuarterTurns
    // reports the count kept in m_spinnerTurns.
    bool spinnerTurning() const { return m_spinner.isActive(); }
    int spinnerQuarterTurns() const { return m_spinnerTurns; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout();
    void styleButtons();
    void camerasListed(bool anyCamera);
    void startCamera();
    void releaseCamera();
    void startCheckFace();
    void holdAnimation();
    void stopSpinner();
    void applyState(FaceCheckFlow::State state);
    void settingYzmView();
    void setTopValue(int value);
    void user_recevied_message2(const Notification& note);
    void proceed();

    SettingFaceCheckViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<ExamBaseModel> m_examModel;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    QString m_faceState;
    FaceCheckFlow* m_flow;

    // The QPointer reads as null once the DeviceManager object is destroyed, so each use must
    // check it.
    QPointer<platform::DeviceManager> m_deviceManager;
    bool m_cameraRunning = false;
    // Once let go (next, the code overlay, back), the camera is not taken again by this page.
    bool m_cameraReleased = false;
    bool m_done = false;
    TaskHandle m_cameraStart;
    TaskHandle m_spinner;
    int m_spinnerTurns = 0;
    int m_topValue = kTopValue;
    // Two separate registrations, so each can be checked with isActive() or dropped with reset()
    // without touching the other.
    ObserverToken m_skipToken;
    ObserverToken m_uploadToken;

    // Every widget pointer starts as nullptr, so the accessors above return null until buildLayout
    // has filled them.
    QLabel* m_nameLabel = nullptr;
    QLabel* m_idcardLabel = nullptr;
    QLabel* m_subTitleField = nullptr;
    VideoFrameView* m_faceView = nullptr;
    QLabel* m_faceImageView = nullptr;
    QWidget* m_btnsView = nullptr;
    ThreeStateButton* m_photoBtn = nullptr;
    ThreeStateButton* m_faceBtn = nullptr;
    ThreeStateButton* m_checkingBtn = nullptr;
    QLabel* m_loadingImage = nullptr;
    ThreeStateButton* m_remakeBtn = nullptr;
    QWidget* m_tipSuccessView = nullptr;
    QWidget* m_tipFailView = nullptr;
    ThreeStateButton* m_failLabel = nullptr;
    QWidget* m_tip2View = nullptr;
    QWidget* m_secBackView = nullptr;
    QWidget* m_secView = nullptr;
    QWidget* m_phoneView = nullptr;
    QLabel* m_phoneLabel = nullptr;
    QWidget* m_yzmView = nullptr;
    QLineEdit* m_yzmLabel = nullptr;
    ThreeStateButton* m_yzmBtn = nullptr;
    ThreeStateButton* m_lastBtn = nullptr;
    ThreeStateButton* m_nextBtn = nullptr;
};

}  // namespace velmora
