#pragma once

#include "exam/ExamFeatures.h"
#include "exam/InterviewViewController.h"
#include "exam/InterviewViewControllerDelegate.h"
#include "runtime/NotificationCenter.h"
#include "widgets/BaseWindowController.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptSheet.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace velmora {

class ExamHost;

// The full-screen exam window. It hosts the exam page, keeps the state the page reports, holds
// the display awake while a locked exam runs and answers every close attempt with a confirmation;
// only the confirmation's OK leaves the room and quits.
class InterviewMainWindowController : public BaseWindowController,
                                      public InterviewViewControllerDelegate,
                                      public PopWindowControllerDelegate,
                                      public PopWindowController2Delegate,
                                      public PopWindowController3Delegate {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSetUpDelay{300};

    // The features, the host and the exam window outlive nothing of each other: the window lives
    // until the process ends.
    InterviewMainWindowController(ExamFeatureFactory& features, ExamHost* host, QObject* parent = nullptr);
    ~InterviewMainWindowController() override;

    std::shared_ptr<ExamBaseModel> examModel;
    std::shared_ptr<ExamBasePapersModel> paperModel;
    std::shared_ptr<TRTCModel> trtcModel;
    QString ewm_img_url;
    QString interviewType;
    bool recordType = false;

    // Page state.
    int cou_type() const { return m_couType; }
    bool isColsed() const { return m_isColsed; }
    bool holdsDisplayAwake() const { return m_assertion.has_value(); }
    float full_width() const { return m_fullWidth; }
    float full_height() const { return m_fullHeight; }
    InterviewViewController* interviewVC() const { return m_interviewVC; }
    // Where the exam page's web view comes from; the web view module when none is set. Set
    // before the window is made.
    void setWebViewFactory(ExamWebViewFactory* factory) { m_webViewFactory = factory; }
    // The exit sheet on screen, if any.
    PromptSheet* exitSheet() const { return m_exitSheet; }
    // The close control at the top right of the page's header; absent until the page is in.
    ThreeStateButton* closeControl() const { return m_closeControl; }

    // A close attempt: always refused; shows the exit sheet unless one is up.
    bool windowShouldClose();
    void windowDidResize();

    // InterviewViewControllerDelegate
    void before_interview() override;
    void start_interview() override;
    void stop_interview() override;
    // Sheets the page may ask for; no flow of the exam asks for them today.
    void pop_window_content(const QString& content, const QString& key) override;
    void pop_window_close() override;
    void joinRTCFail() override;
    void devicesChange(int kind) override;
    void showPop(const QString& text) override;
    void query_timu_failed() override;
    void popTipWindow();
    void popTipWindow2();
    void showTipPopWindow1();
    void showTipPopWindow2();
    void propagandaPagePopTips();
    // State setters of the recorded-interview flows.
    void start_upload();
    void stop_upload();
    void look_result() { setState(false, 400); }
    void select_video_upload() { setState(false, 500); }
    void select_video_uploaded() { setState(false, 501); }
    void propagandaPage() { setState(true, 600); }

    // Sheet answers.
    void popWindowOkBtnClick(qint64 num) override;
    void popWindowTwoButtonOkBtnClick(qint64 num) override;
    void popWindowTwoButtonCancelBtnClick(qint64 num) override;

    void exitedClick();
    void exitedClick2();

Q_SIGNALS:
    // The exam page is in the window (0.3 s after the load): the window has something to show.
    void pageIn();

protected:
    std::unique_ptr<QWidget> makeWindow() override;
    void windowDidLoad() override;

private:
    void setUp();
    void intoInterviewMainPage();
    void prepareWebView();
    void preventSystemSleep();
    void preventSystemSleep2();
    void quit(bool relaunch);
    void setState(bool isColsed, int couType);
    // A one-button sheet on the exam window.
    void showOneButton(const QString& text, const QString& image, qint64 num);
    // The reused notice sheet, made on first use.
    void showNotice(const QString& text);

    ExamFeatureFactory& m_features;
    ExamHost* m_host;
    int m_couType = 0;
    bool m_isColsed = false;
    bool m_quitting = false;
    float m_fullWidth = 0;
    float m_fullHeight = 0;
    std::optional<quint32> m_assertion;
    QPointer<InterviewViewController> m_interviewVC;
    QPointer<PromptSheet> m_exitSheet;
    QPointer<ThreeStateButton> m_closeControl;
    QPointer<PromptSheet> m_pop2VC;
    QPointer<PromptSheet> m_pop3VC;
    ObserverToken m_popTipObserver;
    ExamWebViewFactory* m_webViewFactory = nullptr;
    std::unique_ptr<ExamWebView> m_preparedWebView;  // until the page takes it
};

}  // namespace velmora
