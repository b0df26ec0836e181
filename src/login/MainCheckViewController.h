#pragma once

#include "login/FirstCheckMicViewController.h"
#include "login/FirstCheckVedioViewController.h"
#include "login/FirstCheckViewController.h"
#include "login/LoginFaceCheckViewController.h"
#include "login/SettingAgreeViewController.h"
#include "login/SettingFaceCheckViewController.h"
#include "login/SettingNoticeViewController.h"
#include "login/FirstCheckMicViewControllerDelegate.h"
#include "login/FirstCheckVedioViewControllerDelegate.h"
#include "login/FirstCheckViewControllerDelegate.h"
#include "login/LoginFaceCheckViewControllerDelegate.h"
#include "login/MainCheckViewControllerDelegate.h"
#include "login/SettingAgreeViewControllerDelegate.h"
#include "login/SettingFaceCheckViewControllerDelegate.h"
#include "login/SettingNoticeViewControllerDelegate.h"
#include "runtime/Task.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace velmora {

struct ExamBaseModel;
struct ExamBasePapersModel;
class DeviceTestVolumes;
class ThreeStateButton;

namespace platform {
class DeviceManager;
}

// The device-check wizard: one page at a time in its main area, in the order the exam's settings
// and the joined paper ask for (device tests, notice, entry, pledge, face), then the hand-over to
// the window. There is no way back. The hand-over happens once, whatever repeats.
class MainCheckViewController final : public QWidget,
                                      public FirstCheckViewControllerDelegate,
                                      public FirstCheckMicViewControllerDelegate,
                                      public FirstCheckVedioViewControllerDelegate,
                                      public SettingNoticeViewControllerDelegate,
                                      public LoginFaceCheckViewControllerDelegate,
                                      public SettingAgreeViewControllerDelegate,
                                      public SettingFaceCheckViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 600;
    static constexpr Duration kMicrophoneTestDelay{100};
    static constexpr int kMicrophoneReportInterval = 300;

    // The spacings the current step asks for; < 0 where the layout's own value stays.
    struct Spacings {
        double top = 0;
        double topView = 0;
        double bottom = 0;
    };

    explicit MainCheckViewController(QWidget* parent = nullptr);
    ~MainCheckViewController() override;

    void setDelegate(MainCheckViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }
    // Takes the devices and starts the wizard; once, after the setters.
    void viewDidLoad();

    // FirstCheckViewControllerDelegate
    void okClick() override;
    void sdSetVolumnMun(double) override {}
    // FirstCheckMicViewControllerDelegate
    void okMicClick() override;
    void sdSetMicVolumnMun(double volume) override;
    // FirstCheckVedioViewControllerDelegate
    void okVedioClick() override;
    // Event reports of the speaker and microphone pages.
    void logEventMsg(const QString& event, const QString& type, const QString& remark) override;
    // SettingNoticeViewControllerDelegate
    void nextIntoInterview() override;
    // LoginFaceCheckViewControllerDelegate
    void intoCheckWindow(std::shared_ptr<ExamBasePapersModel> paper) override;
    // SettingAgreeViewControllerDelegate
    void nextIntoInterviewByAgree() override;
    // SettingFaceCheckViewControllerDelegate
    void intoSecondPerspective() override;
    void validateFailed() override { m_validateFailed = true; }
    // The second-view pairing page's way on (that page is never shown).
    void nextIntoThreePage();

    // The layout's tip button and its close.
    void showTipContent();
    void closeClick();

    // The current page and its parts, for the window and tests.
    QWidget* currentPage() const { return m_current; }
    FirstCheckViewController* audioVC() const { return m_audioVC; }
    FirstCheckMicViewController* micVC() const { return m_micVC; }
    FirstCheckVedioViewController* vedioVC() const { return m_vedioVC; }
    SettingNoticeViewController* noticeVC() const { return m_noticeVC; }
    LoginFaceCheckViewController* intoVC() const { return m_intoVC; }
    SettingAgreeViewController* agreeVC() const { return m_agreeVC; }
    SettingFaceCheckViewController* faceVC() const { return m_faceVC; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* levelLabel() const { return m_levelLabel; }
    QWidget* mainView() const { return m_mainView; }
    QWidget* tip2View() const { return m_tip2View; }
    ThreeStateButton* tipsButton() const { return m_tipsButton; }
    Spacings spacings() const { return m_spacings; }
    std::shared_ptr<ExamBasePapersModel> paperModel() const { return m_paperModel; }
    bool handedOver() const { return m_handedOver; }

private:
    void build();
    void panduanIntoPage();
    void panduanIntoWherePageAfterAgree();
    void panduanIntoSecondVideo();
    void removeAllPage();
    // The device tests may change the volumes; what they found on entering comes back on leaving.
    void enterDeviceTests();
    void leaveDeviceTests();
    void showPage(QWidget* page, bool fillMainView);
    void showMicrophonePage();
    void startMicrophoneTest();
    void stopMicrophoneTest();
    void setStep(const QString& title, Spacings spacings);
    void layOut();

    MainCheckViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<ExamBaseModel> m_examModel;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    QPointer<platform::DeviceManager> m_deviceManager;
    bool m_loaded = false;
    bool m_handedOver = false;
    bool m_validateFailed = false;
    TaskHandle m_microphoneStart;
    std::unique_ptr<DeviceTestVolumes> m_testVolumes;

    QPointer<QWidget> m_current;
    QPointer<FirstCheckViewController> m_audioVC;
    QPointer<FirstCheckMicViewController> m_micVC;
    QPointer<FirstCheckVedioViewController> m_vedioVC;
    QPointer<SettingNoticeViewController> m_noticeVC;
    QPointer<LoginFaceCheckViewController> m_intoVC;
    QPointer<SettingAgreeViewController> m_agreeVC;
    QPointer<SettingFaceCheckViewController> m_faceVC;

    QWidget* m_backView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QWidget* m_mainView = nullptr;
    QLabel* m_levelLabel = nullptr;
    ThreeStateButton* m_tipsButton = nullptr;
    QWidget* m_tip2View = nullptr;
    Spacings m_spacings;
    Spacings m_laidOut;
};

}  // namespace velmora
