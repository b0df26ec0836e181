/*
 * Shared support for the device page tests. The fixture installs the fake device manager and
 * permission service as the shared instances, and points the settings store into a temporary
 * folder. It also records each "appdelegate_alertString_auth" notification's userInfo in
 * authAlerts. RecordingWizard implements all three page delegate protocols and keeps what each
 * page told it. The click and behaviour log helpers run virtual time and read the fake gateway.
 * TearDown clears the shared instances again, so no later test reaches this fixture's fakes.
 */
#pragma once

#include "common/FakeGateway.h"
#include "common/RecordingToaster.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"
#include "login/FirstCheckMicViewControllerDelegate.h"
#include "login/FirstCheckVedioViewControllerDelegate.h"
#include "login/FirstCheckViewControllerDelegate.h"
#include "platform/devices/FakeDeviceManager.h"
#include "platform/devices/FakePermissionService.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "widgets/ThreeStateButton.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::test {

// One logEventMsg call; the defaulted == lets whole lists of calls be compared in EXPECT_EQ.
struct EventCall {
    QString event;
    QString type;
    QString remark;
    bool operator==(const EventCall&) const = default;
};

// gtest prints a call as event/type/remark in failure messages through this overload.
inline void PrintTo(const EventCall& call, std::ostream* os)
{
    *os << call.event.toStdString() << '/' << call.type.toStdString() << '/' << call.remark.toStdString();
}

// One recorder for the three page protocols: what the wizard would be told.
class RecordingWizard final : public FirstCheckViewControllerDelegate,
                              public FirstCheckMicViewControllerDelegate,
                              public FirstCheckVedioViewControllerDelegate {
public:
    void okClick() override { ++speakerOks; }
    void sdSetVolumnMun(double volume) override { speakerVolumes << volume; }
    void okMicClick() override { ++micOks; }
    void sdSetMicVolumnMun(double volume) override { micVolumes << volume; }
    void okVedioClick() override { ++cameraOks; }
    void logEventMsg(const QString& event, const QString& type, const QString& remark) override
    {
        events.append({event, type, remark});
    }

    // Tests reset every counter and list at once by assigning a fresh RecordingWizard.
    int speakerOks = 0;
    int micOks = 0;
    int cameraOks = 0;
    QList<double> speakerVolumes;
    QList<double> micVolumes;
    QList<EventCall> events;
};

// A request counts as a behaviour log when its url contains this path.
inline const QString kBehaviourPath = QStringLiteral("examinee/web/examinee/log");

// Fake devices and permissions, a gateway that keeps what is sent, a synchronised server clock and
// virtual time.
class DevicePagesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid folder the store would be set to an unusable path, so the test stops
        // here.
        ASSERT_TRUE(m_dir.isValid());
        SystemCacheTools::setStorePath(m_dir.filePath(QStringLiteral("store.ini")));
        platform::DeviceManager::setShared(&devices);
        platform::PermissionService::setShared(&permissions);
        // The token keeps the observer registered and is reset first in TearDown, before the
        // shared instances are cleared.
        m_authToken = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("appdelegate_alertString_auth"), [this](const Notification& n) { authAlerts << n.userInfo; });
    }
    void TearDown() override
    {
        m_authToken.reset();
        platform::DeviceManager::setShared(nullptr);
        platform::PermissionService::setShared(nullptr);
    }

    // Devices of each type by name.
    void setDevices(platform::MediaDeviceType type, const QStringList& names)
    {
        QList<platform::MediaDevice> list;
        for (const QString& name : names)
            list.append({QStringLiteral("id-") + name, name});
        devices.devices.insert(type, list);
    }

    // The behaviour logs sent so far, as their bodies.
    QList<QJsonObject> behaviourLogs()
    {
        // Settling first lets queued sends reach the gateway before they are read.
        settle();
        QList<QJsonObject> logs;
        // urls and bodies are parallel lists read at the same index. A body that is not a JSON
        // object parses to an empty object.
        for (qsizetype i = 0; i < gateway.urls.size(); ++i)
            if (gateway.urls.at(i).contains(kBehaviourPath))
                logs << QJsonDocument::fromJson(gateway.bodies.at(i)).object();
        return logs;
    }

    // A press and release inside the button, then its action's turn.
    void click(ThreeStateButton* button)
    {
        // The point (5, 5) lies inside the button only if it is larger than 5 by 5.
        const QPointF inside(5, 5);
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, inside, button->mapToGlobal(inside), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &event);
        }
        // Running due virtual-time tasks lets work that the button defers happen before click
        // returns.
        time.scheduler.runDue();
    }

    VirtualTime time;
    RecordingToaster toaster;
    FakeGateway gateway;
    // The signed gateway sends through the fake gateway, so its requests land in gateway.urls and
    // gateway.bodies.
    SignedGateway signedGateway{SignedGateway::config(QStringLiteral("https://gw.test/"), QStringLiteral("pepper")),
                                &gateway};
    platform::FakeDeviceManager devices;
    platform::FakePermissionService permissions;
    RecordingWizard wizard;
    QList<QVariantMap> authAlerts;

private:
    QTemporaryDir m_dir;
    ObserverToken m_authToken;
};

inline QJsonObject behaviourLog(const char* status, const char* desc)
{
    // Every behaviour log has an empty examType and the fixed behaviour "client_env_check"; only
    // status and desc vary.
    return QJsonObject{{"examType", ""}, {"behavior", "client_env_check"}, {"status", status}, {"desc", desc}};
}

}  // namespace velmora::test
