/*
 * Builds the volume page shared by the speaker and microphone tests on top of DeviceTestFrame: a
 * volume slider, a mute toggle and a level bar, all on the 0 to kMaxVolume scale. The test reports
 * volumes through sdSetVloumn and initSetVloumn. The examinee's slider moves and mute clicks go
 * out through the page's sliderVolumeChanged and applyVolume. The first reported volume opens OK
 * and hands over success once, guarded by m_isSendLog; an empty device list hands over failure
 * instead. While muted, the toggle keeps the slider value from before the mute as its own value,
 * so unmuting can restore it.
 */
#include "login/SoundTestFrame.h"

#include "widgets/Icons.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace velmora {

SoundTestFrame::SoundTestFrame(const QString& deviceCaption, QWidget* parent)
    : DeviceTestFrame(deviceCaption, parent),
      m_level(new QProgressBar(this)),
      m_slider(new QSlider(Qt::Horizontal, this)),
      m_noSoundButton(new ThreeStateButton(this))
{
    auto* volumeCaption = new QLabel(QStringLiteral("音量"), this);
    volumeCaption->setGeometry(60, 80, 80, 28);
    volumeCaption->setFont(ui::systemFont(14));
    m_noSoundButton->setGeometry(140, 80, 28, 28);
    m_slider->setGeometry(180, 84, 300, 20);
    // The slider and the level share the 0 to kMaxVolume range, so one value can be shown on
    // either.
    m_slider->setRange(0, kMaxVolume);

    auto* levelCaption = new QLabel(QStringLiteral("音量反馈"), this);
    levelCaption->setGeometry(60, 128, 80, 20);
    levelCaption->setFont(ui::systemFont(14));
    m_level->setGeometry(140, 132, 340, 12);
    m_level->setRange(0, kMaxVolume);
    m_level->setValue(0);
    m_level->setTextVisible(false);

    tip3View()->setGeometry(60, 170, 520, 32);

    // The lambda drops the slider's int because sizeSliderValueChanged reads the value back from
    // the slider itself.
    connect(m_slider, &QSlider::valueChanged, this, [this] { sizeSliderValueChanged(); });
    connect(m_noSoundButton, &ThreeStateButton::clicked, this, &SoundTestFrame::noSoundClick);
}

void SoundTestFrame::styleNoSoundButton()
{
    // Normal and hover share the microphone icon; only the selected state shows the disabled icon.
    const QPixmap on = icons::load(QStringLiteral("checkMic"), QSize(20, 20));
    m_noSoundButton->setNormalImage(on);
    m_noSoundButton->setHoverImage(on);
    m_noSoundButton->setSelectedImage(icons::load(QStringLiteral("checkMicDisabled"), QSize(20, 20)));
    m_noSoundButton->setBackgroundNormalColor(QColor(0, 0, 0, 0));
    m_noSoundButton->setBackgroundHoverColor(QColor::fromRgbF(0, 0, 0, 0.05f));
    m_noSoundButton->setBackgroundSelectedColor(QColor(255, 255, 255));
    m_noSoundButton->setCanSelected(true);
    m_noSoundButton->setEnabled(true);
}

void SoundTestFrame::showDevices(const QStringList& names)
{
    // The list is cleared first, so after a failed listing dataArray() is empty, not the previous
    // names.
    m_dataArray.clear();
    if (names.isEmpty()) {
        handOverEvent(TestEvent::Failure);
        showBanner(failureBannerText());
        return;
    }
    fillPopUp(names);
    m_dataArray = names;
    hideBanner();
}

void SoundTestFrame::sdSetVloumn(int volume)
{
    // Once the page is left, late volume reports change nothing.
    if (isLeft())
        return;
    // m_isSendLog is set here and never reset in this file, so OK and the success event happen
    // only for the first report, whatever its value, even 0.
    if (!m_isSendLog) {
        m_isSendLog = true;
        openOkButton();
        handOverEvent(TestEvent::Success);
        hideBanner();
    }
    showLevel(volume);
}

void SoundTestFrame::initSetVloumn(double volume)
{
    if (isLeft())
        return;
    showSlider(volume);
    // A starting volume of exactly 0 shows the toggle as muted.
    setMuteState(volume == 0);
}

void SoundTestFrame::sizeSliderValueChanged()
{
    const double volume = m_slider->value();
    sliderVolumeChanged(volume);
    // Moving the slider to 0 counts as muting, and any other value as unmuting.
    setMuteState(volume == 0);
}

void SoundTestFrame::noSoundClick()
{
    // Unmute path. Example: slider at 40, click: applyVolume(0), level 0, the button stores 40,
    // slider shows 0, muted. Click again: applyVolume(40), level 40, slider 40, not muted.
    if (m_muted) {
        const double saved = m_noSoundButton->value();
        applyVolume(saved);
        showLevel(static_cast<int>(saved));
        showSlider(saved);
        setMuteState(false);
        return;
    }
    applyVolume(0);
    showLevel(0);
    // The slider value must be saved before showSlider(0) overwrites it.
    m_noSoundButton->setValue(m_slider->value());
    // showSlider blocks the slider's signals, so this does not run sizeSliderValueChanged and
    // report a slider move of 0.
    showSlider(0);
    setMuteState(true);
}

void SoundTestFrame::setMuteState(bool muted)
{
    m_muted = muted;
    m_noSoundButton->setButtonState(muted ? 3 : 0);
}

void SoundTestFrame::lockMuteToggle(bool locked)
{
    // Locked reads as muted: a disabled button shows the selected look.
    m_muted = locked;
    m_noSoundButton->setEnabled(!locked);
}

void SoundTestFrame::setSliderLocked(bool locked)
{
    m_slider->setEnabled(!locked);
}

void SoundTestFrame::showLevel(int volume)
{
    // Out-of-range reports are pinned: 130 shows as 100, and -5 as 0.
    m_level->setValue(std::clamp(volume, 0, kMaxVolume));
}

void SoundTestFrame::showSlider(double volume)
{
    // Shown, not chosen: the slider's own action stays for the examinee's moves.
    const QSignalBlocker quiet(m_slider);
    // The fraction is dropped before clamping: 57.9 shows as 57, and 150.0 as 100.
    m_slider->setValue(std::clamp(static_cast<int>(std::trunc(volume)), 0, kMaxVolume));
}

}  // namespace velmora
