#pragma once

#include "login/ExamHandOff.h"
#include "login/ExamWindowOpener.h"
#include "login/FlowWindowHost.h"
#include "login/MainCheckViewControllerDelegate.h"
#include "runtime/NotificationCenter.h"
#include "widgets/BaseWindowController.h"

#include <QPointer>

namespace velmora {

class DownloadViewController;
class MainCheckViewController;

// The device-check window: takes the exam from the login window, hosts the wizard, and at its end
// hands the joined paper to the exam window and hides (it is not closed). One exam, one hand-over.
class FirstCheckWindowController final : public BaseWindowController,
                                         public ExamHandOff,
                                         public MainCheckViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr QSize kPanelSize{612, 390};

    // The opener outlives the window controller.
    explicit FirstCheckWindowController(ExamWindowOpener& examWindow, QObject* parent = nullptr);
    ~FirstCheckWindowController() override;

    // The host the window registers with when it loads (not owned; it outlives the window).
    void setHost(FlowWindowHost* host) { m_host = host; }

    // ExamHandOff: loads the window with the exam and shows it; a second exam is refused.
    void openDeviceCheck(std::shared_ptr<ExamBaseModel> exam) override;
    // MainCheckViewControllerDelegate: opens the exam window and hides this one.
    void nextIntoInterviewMain(std::shared_ptr<TRTCModel> room, std::shared_ptr<ExamBasePapersModel> paper) override;
    void openCustomService(const QVariant& object) override;

    // The second-view app download panel, from its notification.
    void openChuangkou(const QVariantMap& urls);
    void user_close_jiankao_tc();

    std::shared_ptr<ExamBaseModel> examModel() const { return m_examModel; }
    MainCheckViewController* mainVC() const;
    QWidget* panel() const { return m_pa; }
    bool handedOver() const { return m_handedOver; }

protected:
    void windowDidLoad() override;

private:
    ExamWindowOpener& m_examWindow;
    FlowWindowHost* m_host = nullptr;
    std::shared_ptr<ExamBaseModel> m_examModel;
    QPointer<MainCheckViewController> m_mainVC;
    QPointer<QWidget> m_pa;
    bool m_handedOver = false;
    ObserverToken m_openObserver;
    ObserverToken m_closeObserver;
};

}  // namespace velmora
