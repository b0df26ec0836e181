/*
 * Tests the speaker and microphone pages through their shared SoundTestFrame base. open builds
 * either page with the recording wizard and settles. A level reaches the speaker page as a device
 * manager signal, but reaches the microphone page through a call, as it would from the wizard.
 * chosenVolumes reads the microphone page's volumes from the wizard and the speaker page's from
 * the fake device manager. The tests cover listings and banner, the first level that opens OK,
 * mute and slider, automatic volume, OK and skip logs, the permission hint, and answers that
 * arrive after a page was left.
 */
#include "DevicePagesTestSupport.h"

#include "common/FakeGateway.h"
#include "login/FirstCheckMicViewController.h"
#include "login/FirstCheckViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>

#include <memory>

using namespace velmora;
using namespace velmora::test;
using platform::MediaDeviceType;

namespace {

enum class Page { Speaker, Microphone };

struct PageTexts {
    MediaDeviceType type;
    QString banner;
    EventCall success;
    EventCall failure;
};

// The event type fields are "12"/"13" for the speaker and "14"/"15" for the microphone, in the
// order success, failure.
PageTexts textsOf(Page page)
{
    if (page == Page::Speaker)
        return {MediaDeviceType::Speaker, "检测到您的扬声器异常", {"onsound", "12", "扬声器-检测成功(软件检测)"},
                {"offsound", "13", "扬声器-检测失败(软件检测)"}};
    return {MediaDeviceType::Microphone, "检测到您的麦克风异常", {"enable_microphone", "14", "麦克风-检测成功(软件检测)"},
            {"unable_microphone", "15", "麦克风-检测失败(软件检测)"}};
}

class SoundPages : public DevicePagesFixture {
protected:
    // Makes the page and lets the device manager's first answers arrive.
    SoundTestFrame* open(Page page)
    {
        // The typed pointer is kept beside the owning base pointer so page-specific calls are
        // possible. It dangles once shown is reset, so each test sets it again through open.
        if (page == Page::Speaker) {
            auto speakerPage = std::make_unique<FirstCheckViewController>();
            speakerPage->setDelegate(&wizard);
            speaker = speakerPage.get();
            shown = std::move(speakerPage);
        } else {
            auto micPage = std::make_unique<FirstCheckMicViewController>();
            micPage->setDelegate(&wizard);
            mic = micPage.get();
            shown = std::move(micPage);
        }
        settle();
        return shown.get();
    }
    // A level from the test: the speaker page hears it from the device manager, the microphone
    // page from the wizard.
    void level(Page page, int value)
    {
        if (page == Page::Speaker)
            Q_EMIT devices.speakerTestLevel(value);
        else
            mic->sdSetVloumn(value);
    }
    // The volumes the page chose, wherever they went.
    QList<double> chosenVolumes(Page page) const
    {
        // For the speaker, every volume the device manager was told, in order, including mute and
        // unmute changes.
        if (page == Page::Microphone)
            return wizard.micVolumes;
        QList<double> set;
        for (const auto& change : devices.volumesSet)
            set << change.volume;
        return set;
    }

    std::unique_ptr<SoundTestFrame> shown;
    FirstCheckViewController* speaker = nullptr;
    FirstCheckMicViewController* mic = nullptr;
};

TEST_F(SoundPages, DevicesPresentOrAbsentSetPopUpBannerAndEvents)
{
    struct Case {
        Page page;
        QStringList names;
    };
    // Each page is run with devices listed and with none.
    const Case cases[] = {
        {Page::Speaker, {"内置扬声器", "USB 耳机"}},
        {Page::Speaker, {}},
        {Page::Microphone, {"内置麦克风"}},
        {Page::Microphone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.page) << " devices " << c.names.size());
        wizard.events.clear();
        const PageTexts texts = textsOf(c.page);
        setDevices(texts.type, c.names);
        SoundTestFrame* page = open(c.page);

        EXPECT_EQ(page->dataArray(), c.names);
        QStringList shownNames;
        for (int i = 0; i < page->devicePopUp()->count(); ++i)
            shownNames << page->devicePopUp()->itemText(i);
        EXPECT_EQ(shownNames, c.names);
        // The banner shows exactly when no device was listed.
        EXPECT_EQ(page->tip3View()->isVisibleTo(page), c.names.isEmpty());
        if (c.names.isEmpty()) {
            EXPECT_EQ(page->nameLabel()->text(), texts.banner);
            // With no device, the failure event is sent once on its own; with devices, nothing is
            // sent.
            EXPECT_EQ(wizard.events, QList<EventCall>{texts.failure});
        } else {
            EXPECT_TRUE(wizard.events.isEmpty());
        }
        // OK stays closed until the first level arrives, even with devices listed.
        EXPECT_FALSE(page->okButton()->buttonEnabled()) << "OK waits for the first level";
        EXPECT_TRUE(page->noButton()->buttonEnabled());

        // A level after all, also without a listed device: success, banner gone, OK open.
        level(c.page, 37);
        EXPECT_TRUE(page->okButton()->buttonEnabled());
        EXPECT_FALSE(page->tip3View()->isVisibleTo(page));
        EXPECT_EQ(wizard.events.last(), texts.success);
        shown.reset();
    }
}

TEST_F(SoundPages, FirstLevelOpensOkAndReportsSuccessOnceWhateverItsValue)
{
    // A first level of 0 must count just like 45.
    const int firstLevels[] = {0, 45};
    for (const Page which : {Page::Speaker, Page::Microphone}) {
        for (const int first : firstLevels) {
            SCOPED_TRACE(testing::Message() << int(which) << " first level " << first);
            wizard.events.clear();
            setDevices(textsOf(which).type, {"设备"});
            SoundTestFrame* page = open(which);
            EXPECT_FALSE(page->isSendLog());
            // After four levels (first, 80, 12, 130) there is still only one success event.
            for (const int value : {first, 80, 12, 130})
                level(which, value);
            EXPECT_EQ(wizard.events, QList<EventCall>{textsOf(which).success});
            EXPECT_TRUE(page->okButton()->buttonEnabled());
            EXPECT_EQ(page->okButton()->look(0).titleColor, QColor(22, 93, 255));
            // The last level was 130, shown as 100.
            EXPECT_EQ(page->level()->value(), 100) << "a level above the range shows as full";
            level(which, 12);
            // Setting 12 after the full level shows that the bar is not stuck at its highest
            // value.
            EXPECT_EQ(page->level()->value(), 12) << "the level follows every value";
            shown.reset();
        }
    }
}

TEST_F(SoundPages, SpeakerTestPlaysOurSoundAndStopsWhenThePageGoesAway)
{
    open(Page::Speaker);
    EXPECT_TRUE(devices.speakerTestRunning);
    // The speaker test plays the page's own sound path, and that file must exist.
    EXPECT_EQ(devices.speakerSound, FirstCheckViewController::kSoundPath);
    EXPECT_TRUE(QFile::exists(FirstCheckViewController::kSoundPath));

    shown->show();
    shown->hide();
    EXPECT_FALSE(devices.speakerTestRunning);
    shown.reset();
    // Hiding stopped the test once; destroying the page must not count a second stop.
    EXPECT_EQ(devices.speakerTestStops, 1) << "a test already stopped is not stopped again";
}

TEST_F(SoundPages, MicrophonePageStopsAnOldTestWhenShownAndLeavesTheTestToTheWizard)
{
    open(Page::Microphone);
    // A microphone test is made to look as if an earlier test is still running, and showing the
    // page must stop it without starting one.
    devices.microphoneTestRunning = true;
    shown->show();
    EXPECT_FALSE(devices.microphoneTestRunning);
    EXPECT_EQ(devices.microphoneTestStarts, 0) << "the wizard starts the test";
}

TEST_F(SoundPages, StartingVolumeSetsSliderAndMuteToggle)
{
    // A volume of 0 reads as muted with the toggle in state 3; 64 reads as unmuted with state 0.
    for (const int volume : {0, 64}) {
        SCOPED_TRACE(volume);
        devices.volumes.insert(MediaDeviceType::Speaker, volume);
        SoundTestFrame* page = open(Page::Speaker);
        EXPECT_EQ(page->settingVolumn()->value(), volume);
        EXPECT_EQ(page->isMuted(), volume == 0);
        EXPECT_EQ(page->noSoundButton()->buttonState(), volume == 0 ? 3u : 0u);
        EXPECT_TRUE(devices.volumesSet.isEmpty()) << "showing the volume does not set it";
        shown.reset();
    }
    SoundTestFrame* page = open(Page::Microphone);
    // initSetVloumn only shows the volume on the microphone page and tells the wizard nothing.
    mic->initSetVloumn(30);
    EXPECT_EQ(page->settingVolumn()->value(), 30);
    EXPECT_TRUE(wizard.micVolumes.isEmpty());
}

TEST_F(SoundPages, MuteSavesTheSliderAndUnmuteBringsItBack)
{
    for (const Page which : {Page::Speaker, Page::Microphone}) {
        SCOPED_TRACE(int(which));
        devices.volumesSet.clear();
        wizard.micVolumes.clear();
        wizard.speakerVolumes.clear();
        SoundTestFrame* page = open(which);

        // Trace: the slider sets 45, mute sets 0 and unmute brings 45 back, giving the chosen
        // volumes 45, 0, 45.
        page->settingVolumn()->setValue(45);  // as the examinee drags it
        click(page->noSoundButton());
        EXPECT_TRUE(page->isMuted());
        EXPECT_EQ(page->settingVolumn()->value(), 0);
        EXPECT_EQ(page->level()->value(), 0);
        EXPECT_EQ(page->noSoundButton()->buttonState(), 3u);
        click(page->noSoundButton());
        EXPECT_FALSE(page->isMuted());
        EXPECT_EQ(page->settingVolumn()->value(), 45);
        EXPECT_EQ(page->level()->value(), 45);
        EXPECT_EQ(page->noSoundButton()->buttonState(), 0u);
        EXPECT_EQ(chosenVolumes(which), (QList<double>{45, 0, 45}));
        if (which == Page::Speaker) {
            // The speaker's mute and unmute reach the device manager but not the wizard, so the
            // wizard sees only the slider's 45.
            EXPECT_EQ(wizard.speakerVolumes, QList<double>{45}) << "only the slider tells the wizard";
        }
        shown.reset();
    }
}

TEST_F(SoundPages, SliderToZeroMutesAndTheToggleThenRestoresTheLastSavedLevel)
{
    SoundTestFrame* page = open(Page::Speaker);
    // Dragging the slider to 0 counts as mute without any mute click.
    page->settingVolumn()->setValue(60);
    page->settingVolumn()->setValue(0);
    EXPECT_TRUE(page->isMuted());
    EXPECT_EQ(page->noSoundButton()->buttonState(), 3u);
    click(page->noSoundButton());
    EXPECT_FALSE(page->isMuted());
    // Unmute restores the level saved by a mute click, and none was saved, so the volume stays 0
    // and the chosen volumes are 60, 0, 0.
    EXPECT_EQ(page->settingVolumn()->value(), 0) << "nothing was saved by a mute click yet";
    EXPECT_EQ(chosenVolumes(Page::Speaker), (QList<double>{60, 0, 0}));
}

TEST_F(SoundPages, AutomaticVolumeLocksTheControlsAndAsksForFullVolume)
{
    SoundTestFrame* page = open(Page::Microphone);
    page->settingVolumn()->setValue(45);
    wizard.micVolumes.clear();

    // The automatic volume asks the wizard for kAutoVolume, shows the toggle as muted and locks
    // the toggle and the slider.
    mic->autoTjMicVolumnBtn()->click();
    EXPECT_EQ(wizard.micVolumes, QList<double>{FirstCheckMicViewController::kAutoVolume});
    EXPECT_TRUE(page->isMuted());
    EXPECT_EQ(page->noSoundButton()->buttonState(), 3u);
    EXPECT_FALSE(page->noSoundButton()->buttonEnabled());
    EXPECT_FALSE(page->settingVolumn()->isEnabled());

    // A second click hands back the 45 chosen before and unlocks both controls.
    mic->autoTjMicVolumnBtn()->click();
    EXPECT_EQ(wizard.micVolumes, (QList<double>{FirstCheckMicViewController::kAutoVolume, 45}));
    EXPECT_FALSE(page->isMuted());
    EXPECT_EQ(page->noSoundButton()->buttonState(), 0u);
    EXPECT_TRUE(page->noSoundButton()->buttonEnabled());
    EXPECT_TRUE(page->settingVolumn()->isEnabled());
}

TEST_F(SoundPages, OkAndSkipBothGoOnWithTheirOwnLog)
{
    struct Case {
        Page page;
        bool ok;
        QJsonObject log;
    };
    const Case cases[] = {
        {Page::Speaker, true, behaviourLog("1", "扬声器检测成功")},
        {Page::Speaker, false, behaviourLog("0", "跳过扬声器检测")},
        {Page::Microphone, true, behaviourLog("1", "麦克风检测成功")},
        {Page::Microphone, false, behaviourLog("0", "跳过麦克风检测")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.page) << (c.ok ? " ok" : " skip"));
        gateway.urls.clear();
        gateway.bodies.clear();
        wizard = RecordingWizard();
        SoundTestFrame* page = open(c.page);
        // A level of 20 opens OK first, so the OK click is not refused.
        level(c.page, 20);
        ThreeStateButton* answer = c.ok ? page->okButton() : page->noButton();
        click(answer);
        click(answer);  // a second click while the page is still up changes nothing
        EXPECT_EQ(behaviourLogs(), QList<QJsonObject>{c.log});
        // Both OK and skip count as one OK call on their page's wizard counter.
        EXPECT_EQ(c.page == Page::Speaker ? wizard.speakerOks : wizard.micOks, 1);
        if (c.page == Page::Speaker) {
            EXPECT_FALSE(devices.speakerTestRunning);
        }
        shown.reset();
    }
}

TEST_F(SoundPages, ClosedOkShowsThePermissionHintWhileThePageIsUp)
{
    SoundTestFrame* page = open(Page::Speaker);
    // Before any level OK is closed. Its click shows the speaker permission hint and does not tell
    // the wizard.
    click(page->okButton());
    EXPECT_EQ(toaster.lines(), QStringList{"请去系统偏好设置-安全性与隐私-隐私中开启扬声器权限"});
    EXPECT_EQ(wizard.speakerOks, 0);

    // Once the page is left, a later "show_auth_msg" notification must no longer bring up the
    // hint.
    click(page->noButton());
    toaster.clear();
    NotificationCenter::defaultCenter().post(QStringLiteral("show_auth_msg"));
    EXPECT_TRUE(toaster.lines().isEmpty()) << "a page that was left no longer answers";
}

TEST_F(SoundPages, ListingsAndLevelsAfterThePageWasLeftChangeNothing)
{
    for (const Page which : {Page::Speaker, Page::Microphone}) {
        SCOPED_TRACE(int(which));
        wizard.events.clear();
        // An empty listing would show the banner and send a failure event if the page still took
        // it.
        setDevices(textsOf(which).type, {});
        if (which == Page::Speaker) {
            auto page = std::make_unique<FirstCheckViewController>();
            page->setDelegate(&wizard);
            speaker = page.get();
            shown = std::move(page);
        } else {
            auto page = std::make_unique<FirstCheckMicViewController>();
            page->setDelegate(&wizard);
            mic = page.get();
            shown = std::move(page);
        }
        click(shown->noButton());  // before the listing answers
        // The listing and then a level of 50 arrive after the page was left, and neither may
        // change the events, the banner, OK or the bar.
        settle();
        level(which, 50);
        EXPECT_TRUE(wizard.events.isEmpty());
        EXPECT_FALSE(shown->tip3View()->isVisibleTo(shown.get()));
        EXPECT_FALSE(shown->okButton()->buttonEnabled());
        EXPECT_EQ(shown->level()->value(), 0);
        shown.reset();
    }
}

}  // namespace
