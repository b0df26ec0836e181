#pragma once

#include "login/DeviceTestFrame.h"
#include "login/FirstCheckVedioViewControllerDelegate.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace velmora {

struct ExamBaseModel;
class VideoFrameView;

namespace platform {
class DeviceManager;
struct MediaDevice;
}  // namespace platform

// The camera test: shows the current camera's picture; the examinee judges it and answers with OK
// (seen) or skip (not seen). OK opens as soon as a camera is listed. No event reports.
class FirstCheckVedioViewController final : public DeviceTestFrame {
    Q_OBJECT
public:
    explicit FirstCheckVedioViewController(QWidget* parent = nullptr);
    ~FirstCheckVedioViewController() override;

    void setDelegate(FirstCheckVedioViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }

    void okClick() override;
    void cannotListenedClick() override;

    VideoFrameView* vedioShowView() const { return m_vedioShowView; }
    QComboBox* vedioDeviceInputBtn() const { return devicePopUp(); }
    // Names of the cameras last listed.
    const QStringList& dataArray() const { return m_dataArray; }
    bool isAuth() const { return m_isAuth; }

protected:
    void hideEvent(QHideEvent* event) override;
    QString authHint() const override;
    void goOn() override;

private:
    void camerasListed(const QList<platform::MediaDevice>& cameras);
    void checkPermission();
    void stopTest();

    FirstCheckVedioViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<ExamBaseModel> m_examModel;
    QPointer<platform::DeviceManager> m_deviceManager;
    // Stopped once: the device manager's test may belong to a later page by the time this one goes.
    bool m_testRunning = false;
    VideoFrameView* m_vedioShowView = nullptr;
    QStringList m_dataArray;
    bool m_isAuth = true;
};

}  // namespace velmora
