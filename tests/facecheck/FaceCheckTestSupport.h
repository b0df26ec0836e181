/*
 * Shared pieces for the face-check page tests: a delegate that counts what the page reports,
 * builders for the gateway's JSON envelopes, the endpoint paths, and helpers that click and type
 * through real Qt events. FacePageFixture wires the page to a fake camera, a fake gateway signed
 * with a fixed server start time, and a fake system clock whose uptime moves together with virtual
 * time. A test calls open() first, then takePhoto() or click(); advance() keeps the clock and the
 * scheduler in step. TearDown destroys the page before it clears the shared clock and device
 * manager.
 */
#pragma once

#include "common/FakeGateway.h"
#include "common/RecordingToaster.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"
#include "login/SettingFaceCheckViewController.h"
#include "login/SettingFaceCheckViewControllerDelegate.h"
#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"
#include "platform/clock/FakeSystemClock.h"
#include "platform/devices/FakeDeviceManager.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "widgets/ThreeStateButton.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmora::test {

// What the wizard would be told by the face page.
class RecordingFaceWizard final : public SettingFaceCheckViewControllerDelegate {
public:
    // Each callback only counts or records, so a test can check how often and in what order the
    // page told the wizard something.
    void intoSecondPerspective() override { ++proceeded; }
    void validateFailed() override { ++refusals; }
    void faceStateForLast(const QString& state) override { states << state; }

    int proceeded = 0;
    int refusals = 0;
    QStringList states;
};

// The success envelope: code 200, msg "success" and the payload under data.
inline QJsonObject ok(const QJsonValue& data = QJsonObject())
{
    return QJsonObject{{"code", 200}, {"msg", "success"}, {"data", data}};
}
inline QJsonObject refusal(int code, const QString& msg)
{
    return QJsonObject{{"code", code}, {"msg", msg}};
}
// In these tests status 0 is a pass and 1 a failed attempt. Status 2 is a final failure whose
// faceFailedProcess policy decides the outcome: "0" lets the examinee go on, "1" opens the SMS
// code overlay and "2" refuses entry.
inline QJsonObject compareReply(int status, const QString& policy = "0", const QString& msg = "未通过")
{
    return QJsonObject{{"code", 200}, {"msg", msg}, {"data", QJsonObject{{"status", status}, {"faceFailedProcess", policy}, {"count", 1}}}};
}

// Paths are relative to the gateway base; the loopback server registers them with a leading "/".
inline const QString kCosAuth = QStringLiteral("examinee/api/cos/auth");
inline const QString kInlineCompare = QStringLiteral("examinee/api/common/face");
inline const QString kStoredCompare = QStringLiteral("examinee/api/common/dun/face");
inline const QString kSendCode = QStringLiteral("examinee/api/common/smcode");
inline const QString kCheckCode = QStringLiteral("examinee/api/common/checkcode");

// A left press and release inside the button, then its action's turn.
inline void click(ThreeStateButton* button, VirtualScheduler& scheduler)
{
    // (5, 5) lies inside any button that is at least 6 by 6 pixels.
    const QPointF inside(5, 5);
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press carries LeftButton in its buttons and the release carries NoButton, as a real
        // mouse reports them.
        QMouseEvent event(type, inside, button->mapToGlobal(inside), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    // The button's action is queued on the virtual scheduler, so nothing happens until the due
    // tasks are run here.
    scheduler.runDue();
}

// Types the text key by key, as the keyboard would (the field's validator sees each key).
inline void typeInto(QWidget* field, const QString& text)
{
    for (const QChar ch : text) {
        // Key code 0 with the character as text: the line edit inserts the text, and its validator
        // accepts or drops each character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &release);
    }
}

inline QImage cameraPicture()
{
    // One flat colour; the screenshot test draws a face-like picture instead.
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(180, 140, 120));
    return picture;
}

// The face page on a fake camera, a synchronised server clock whose
// uptime the test moves, and virtual time.
class FacePageFixture : public ::testing::Test {
protected:
    // The server time handed to the signed gateway. With the uptime unmoved, a code sent right
    // after open() is stamped with exactly this value.
    static constexpr qint64 kServerStart = 1'700'000'000'000;

    void SetUp() override
    {
        platform::SystemClock::setShared(&clock);
        // Uptime starts at 1000 s, and advance() adds whole elapsed seconds to it.
        clock.setUptimeSeconds(1000);
        clock.setWallMillis(QDateTime::currentMSecsSinceEpoch());
        signedGateway.emplace(SignedGateway::config(QStringLiteral("https://gw.test/"), QStringLiteral("pepper")),
                              &gateway, kServerStart);
        // After each scripted answer the event loop settles, so the page has handled the reply
        // before the test checks anything.
        gateway.afterAnswer = [] { settle(); };
        platform::DeviceManager::setShared(&devices);
        // One camera is available; clearing this map leaves the page with no camera.
        devices.devices.insert(platform::MediaDeviceType::Camera, {{"cam0", "内置摄像头"}});
        // The page reads these cached values for the name, ID number and phone labels.
        SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("张三"), QStringLiteral("userName"));
        SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("110101199001010000"), QStringLiteral("identityNum"));
        SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("13800000000"), QStringLiteral("velmora_phone2"));
    }
    void TearDown() override
    {
        // The page goes first, while the gateway, clock and devices it was given still exist.
        page.reset();
        signedGateway.reset();
        platform::DeviceManager::setShared(nullptr);
        platform::SystemClock::setShared(nullptr);
    }

    // The page as the wizard sets it up, shown, its camera running.
    SettingFaceCheckViewController* open(const QString& faceType = QString(), const QString& paperType = "0")
    {
        auto exam = std::make_shared<ExamBaseModel>();
        exam->faceType = faceType;
        auto paper = std::make_shared<ExamBasePapersModel>();
        paper->type = paperType;
        // Assigning a new page destroys the previous one, so open() can be called repeatedly in
        // loops.
        page = std::make_unique<SettingFaceCheckViewController>();
        page->setDelegate(&wizard);
        page->setExamModel(exam);
        page->setPaperModel(paper);
        page->setFaceState(QStringLiteral("1"));
        page->show();
        settle();
        // The page starts the camera only after this delay, so the camera test is running once
        // open() returns.
        time.scheduler.advance(SettingFaceCheckViewController::kCameraStartDelay);
        return page.get();
    }
    // A picture from the camera, then the photo button: the photo goes to the upload.
    void takePhoto()
    {
        // The frame has to arrive before the click; with no picture, the photo button takes
        // nothing.
        Q_EMIT devices.cameraFrame(cameraPicture());
        click(page->photoBtn(), time.scheduler);
    }
    // Moves virtual time and the server clock together (the clock counts whole seconds of uptime).
    void advance(Duration span)
    {
        // Example: after 800 ms the uptime is still 1000 s, and after 1600 ms it is 1001 s,
        // because the division truncates the milliseconds.
        m_elapsed += span;
        clock.setUptimeSeconds(1000 + m_elapsed.count() / 1000);
        time.scheduler.advance(span);
    }
    // isVisibleTo asks whether the widget would be visible when the page is, so it does not depend
    // on a real window.
    bool visible(QWidget* w) const { return w->isVisibleTo(page.get()); }

    VirtualTime time;
    FakeGateway gateway;
    // Optional so that a derived fixture can emplace it again with another transport, and so
    // TearDown can destroy it explicitly.
    std::optional<SignedGateway> signedGateway;
    platform::FakeSystemClock clock;
    RecordingToaster toaster;
    platform::FakeDeviceManager devices;
    RecordingFaceWizard wizard;
    std::unique_ptr<SettingFaceCheckViewController> page;

private:
    Duration m_elapsed{0};
};

}  // namespace velmora::test
