#pragma once

#include "login/DeviceTestFrame.h"

class QProgressBar;
class QSlider;

namespace velmora {

// The speaker and microphone pages: besides the shared frame, a level that shows the volume the
// test reports, a volume slider and a mute toggle. The first reported volume, whatever its value,
// proves the device works: it opens OK and hands over the success event once.
class SoundTestFrame : public DeviceTestFrame {
    Q_OBJECT
public:
    static constexpr int kMaxVolume = 100;

    // The volume sink: every volume the test reports, on the main thread.
    void sdSetVloumn(int volume);
    // The device's volume when the test starts.
    void initSetVloumn(double volume);
    // The slider's action (also run when the examinee moves it).
    void sizeSliderValueChanged();
    // The mute toggle's action.
    void noSoundClick();
    // The pop-up only shows the names: the test always uses the current device.
    void senderhandlePopBtn() {}

    QProgressBar* level() const { return m_level; }
    QSlider* settingVolumn() const { return m_slider; }
    ThreeStateButton* noSoundButton() const { return m_noSoundButton; }
    // The mute toggle's on/off state.
    bool isMuted() const { return m_muted; }
    bool isSendLog() const { return m_isSendLog; }
    // Names of the devices last listed.
    const QStringList& dataArray() const { return m_dataArray; }

protected:
    enum class TestEvent { Success, Failure };

    SoundTestFrame(const QString& deviceCaption, QWidget* parent);

    // Shows the listed device names, or the banner and the failure event when there is none.
    void showDevices(const QStringList& names);
    void styleNoSoundButton();
    void setSliderLocked(bool locked);
    void setMuteState(bool muted);
    // Locked: muted, selected look, no clicks; unlocked: not muted, normal look, clickable.
    void lockMuteToggle(bool locked);

    // What the page does with its events and volumes.
    virtual void handOverEvent(TestEvent event) = 0;
    virtual QString failureBannerText() const = 0;
    // Mute and unmute: the device volume becomes this value.
    virtual void applyVolume(double volume) = 0;
    // The examinee moved the slider to this value.
    virtual void sliderVolumeChanged(double volume) = 0;

private:
    void showLevel(int volume);
    void showSlider(double volume);

    QProgressBar* m_level;
    QSlider* m_slider;
    ThreeStateButton* m_noSoundButton;
    QStringList m_dataArray;
    bool m_isSendLog = false;
    bool m_muted = false;
};

}  // namespace velmora
