#pragma once

#include "login/FirstCheckViewControllerDelegate.h"
#include "login/SoundTestFrame.h"

#include <QPointer>

namespace velmora {

namespace platform {
class DeviceManager;
}

// The speaker test: plays a sound on the current output device; the first level the playback
// reports proves that sound comes out and opens OK. OK and skip both go on, each with its log.
class FirstCheckViewController final : public SoundTestFrame {
    Q_OBJECT
public:
    // The sound the test plays.
    static const QString kSoundPath;

    explicit FirstCheckViewController(QWidget* parent = nullptr);
    ~FirstCheckViewController() override;

    void setDelegate(FirstCheckViewControllerDelegate* delegate) { m_delegate = delegate; }

    void okClick() override;
    void cannotListenedClick() override;

    QComboBox* speakerBtn() const { return devicePopUp(); }

protected:
    void hideEvent(QHideEvent* event) override;

    QString authHint() const override;
    void handOverEvent(TestEvent event) override;
    QString failureBannerText() const override;
    void applyVolume(double volume) override;
    void sliderVolumeChanged(double volume) override;

private:
    void leave(const QString& status, const QString& desc);
    void stopTest();

    FirstCheckViewControllerDelegate* m_delegate = nullptr;
    QPointer<platform::DeviceManager> m_deviceManager;
    // Stopped once: the device manager's test may belong to a later page by the time this one goes.
    bool m_testRunning = false;
};

}  // namespace velmora
