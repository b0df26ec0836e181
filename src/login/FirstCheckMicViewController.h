#pragma once

#include "login/FirstCheckMicViewControllerDelegate.h"
#include "login/SoundTestFrame.h"

#include <QPointer>

class QCheckBox;

namespace velmora {

struct ExamBaseModel;

namespace platform {
class DeviceManager;
class PermissionService;
}  // namespace platform

// The microphone test. The wizard runs the test around the page: it starts it shortly after
// showing the page, hands every level to sdSetVloumn and the microphone's volume to initSetVloumn,
// and stops it on okMicClick. The first level opens OK. The page also checks the microphone
// permission and offers an automatic volume.
class FirstCheckMicViewController final : public SoundTestFrame {
    Q_OBJECT
public:
    // What the automatic volume asks for; the device keeps at most its full volume.
    static constexpr double kAutoVolume = 150;

    explicit FirstCheckMicViewController(QWidget* parent = nullptr);

    void setDelegate(FirstCheckMicViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }

    void okClick() override;
    void cannotListenedClick() override;
    // The automatic volume box's action.
    void checkBtnClick();
    // Kept for the wizard's device observer; they do nothing.
    void sdSetVloumn2(int) {}
    void initSetVloumn2(double) {}

    QComboBox* speakerBtn() const { return devicePopUp(); }
    QCheckBox* autoTjMicVolumnBtn() const { return m_autoBox; }
    // False once the microphone permission is known to be refused: a click on the closed OK then
    // tells where to turn it on.
    bool isAuth() const { return m_isAuth; }

protected:
    void showEvent(QShowEvent* event) override;

    QString authHint() const override;
    void handOverEvent(TestEvent event) override;
    QString failureBannerText() const override;
    void applyVolume(double volume) override;
    void sliderVolumeChanged(double volume) override;
    void goOn() override;

private:
    void checkPermission();

    FirstCheckMicViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<ExamBaseModel> m_examModel;
    QPointer<platform::DeviceManager> m_deviceManager;
    QCheckBox* m_autoBox = nullptr;
    bool m_isAuth = true;
};

}  // namespace velmora
