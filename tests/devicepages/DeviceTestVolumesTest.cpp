/*
 * Tests DeviceTestVolumes with the speaker at 70 and the microphone at 60 on entry. A settle after
 * construction lets it learn those volumes. setVolume passes a volume to the fake device as a
 * whole number in 0..100, and restore puts back the volumes found on entering. VolumeWizard sends
 * the microphone page's volume requests into DeviceTestVolumes, standing where the real wizard
 * would.
 */
#include "DevicePagesTestSupport.h"

#include "login/DeviceTestVolumes.h"
#include "login/FirstCheckMicViewController.h"
#include "login/FirstCheckViewController.h"

#include <QCheckBox>
#include <QSlider>

#include <memory>

using namespace velmora;
using namespace velmora::test;
using platform::MediaDeviceType;

namespace {

// What the wizard will do with the microphone page's volumes: set them through the test volumes.
class VolumeWizard final : public FirstCheckMicViewControllerDelegate {
public:
    explicit VolumeWizard(DeviceTestVolumes& volumes) : m_volumes(volumes) {}
    // The page's volume goes to the device only through this call, so a test can see the clamping
    // on the way.
    void sdSetMicVolumnMun(double volume) override { m_volumes.setVolume(MediaDeviceType::Microphone, volume); }

private:
    DeviceTestVolumes& m_volumes;
};

class TestVolumes : public DevicePagesFixture {
protected:
    void SetUp() override
    {
        DevicePagesFixture::SetUp();
        // The base SetUp runs first so the fakes are installed before the entry volumes are set.
        devices.volumes = {{MediaDeviceType::Speaker, 70}, {MediaDeviceType::Microphone, 60}};
    }
    // A type missing from the map reads as 0.
    int volume(MediaDeviceType type) const { return devices.volumes.value(type); }
};

TEST_F(TestVolumes, AutomaticVolumeAsksTheMicrophoneForFullVolumeAtMost)
{
    DeviceTestVolumes volumes(devices);
    VolumeWizard wizardOfVolumes(volumes);
    FirstCheckMicViewController page;
    page.setDelegate(&wizardOfVolumes);
    settle();

    // A single click on the automatic volume button must end in a microphone change of 100, the
    // device's full volume.
    page.autoTjMicVolumnBtn()->click();
    ASSERT_FALSE(devices.volumesSet.isEmpty());
    EXPECT_EQ(devices.volumesSet.last().volume, 100) << "150 is asked, the device gets its full volume";
    EXPECT_EQ(devices.volumesSet.last().type, MediaDeviceType::Microphone);
}

TEST_F(TestVolumes, ChosenVolumesAreWholeNumbersInRange)
{
    DeviceTestVolumes volumes(devices);
    const struct {
        double asked;
        int set;
    } cases[] = {{45.9, 45}, {150, 100}, {-3, 0}, {0, 0}, {100, 100}};
    for (const auto& c : cases) {
        volumes.setVolume(MediaDeviceType::Microphone, c.asked);
        EXPECT_EQ(devices.volumesSet.last().volume, c.set) << c.asked;
    }
}

TEST_F(TestVolumes, LeavingTheTestsRestoresTheVolumesFoundOnEntering)
{
    DeviceTestVolumes volumes(devices);
    VolumeWizard wizardOfVolumes(volumes);
    settle();
    EXPECT_EQ(volumes.enteredVolume(MediaDeviceType::Speaker), 70);
    EXPECT_EQ(volumes.enteredVolume(MediaDeviceType::Microphone), 60);

    {
        FirstCheckViewController speaker;
        settle();
        // The slider goes to 45 first; the mute click then sets the speaker to 0 through the
        // device manager.
        speaker.settingVolumn()->setValue(45);
        click(speaker.noSoundButton());
        EXPECT_EQ(volume(MediaDeviceType::Speaker), 0);
    }
    {
        FirstCheckMicViewController mic;
        mic.setDelegate(&wizardOfVolumes);
        settle();
        mic.autoTjMicVolumnBtn()->click();
        EXPECT_EQ(volume(MediaDeviceType::Microphone), 100);
    }
    // A read after the changes does not replace what was found on entering.
    devices.readVolume(MediaDeviceType::Speaker);
    settle();

    volumes.restore();
    EXPECT_EQ(volume(MediaDeviceType::Speaker), 70);
    EXPECT_EQ(volume(MediaDeviceType::Microphone), 60);
}

TEST_F(TestVolumes, AVolumeNeverReadIsLeftAlone)
{
    // With no microphone volume in the fake there is no answer for it. restore must then make
    // exactly one change, the speaker back to 70.
    devices.volumes.remove(MediaDeviceType::Microphone);  // no microphone: no answer
    DeviceTestVolumes volumes(devices);
    settle();
    devices.volumesSet.clear();
    volumes.restore();
    EXPECT_EQ(devices.volumesSet, (QList<platform::FakeDeviceManager::VolumeChange>{{MediaDeviceType::Speaker, 70}}));
}

}  // namespace
