#pragma once

#include "exam/ExamFeatures.h"
#include "exam/ExamWebView.h"
#include "exam/SettingDjsViewController.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Task.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;

namespace velmora {

class ExamHost;
class InterviewViewControllerDelegate;
class ThreeStateButton;

// The exam page: header with the examinee and a clock, the countdown page, then the exam web page
// and its script bridge; starts the room and the captures the exam's settings ask for and carries
// out the invigilators' force-submit and reanswer commands.
class InterviewViewController : public QWidget,
                                public SettingDjsViewControllerDelegate,
                                public ExamWebViewDelegate {
    Q_OBJECT
public:
    InterviewViewController(ExamFeatureFactory& features, ExamHost* host, QWidget* parent = nullptr);
    ~InterviewViewController() override;

    // Inputs, set before viewDidLoad().
    void setDelegate(InterviewViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }
    void setPaperModel(std::shared_ptr<ExamBasePapersModel> paper) { m_paperModel = std::move(paper); }
    void setFull_width(float width) { m_fullWidth = width; }
    void setFull_height(float height) { m_fullHeight = height; }
    void setRecordType(bool recordType) { m_recordType = recordType; }
    void setTrtcModel(std::shared_ptr<TRTCModel> room) { m_trtcModel = std::move(room); }
    void setEwm_img_url(const QString& url) { m_ewmImgUrl = url; }
    // Where the exam web view comes from; the module loaded at run time unless another is given.
    void setWebViewFactory(ExamWebViewFactory* factory) { m_webViewFactory = factory; }
    // A web view made ahead (hidden, in this page's window), shown when the countdown ends.
    void setPreparedWebView(std::unique_ptr<ExamWebView> view) { m_preparedWebView = std::move(view); }
    // Shows the prepared view under the page's other views, out of sight: the start of its drawing
    // (its GL context and shaders) is then a stop of its own while the countdown runs, not one more
    // at the countdown's end. For once the window is on screen.
    void drawPreparedWebView();
    static ExamWebViewOptions webViewOptions();

    // The load order; once.
    void viewDidLoad();
    void nextIntoInterviewPage2() override;
    void showTimuWeb();
    void timuRefeshClick();
    // The client's force submit through the page (code 20001).
    void qiangzhijiaojuan();
    void p2pTest();
    void openCustomServiceClick();
    // Leave the audio/video room and end its engine.
    void reJoinRTC();
    void resizeView(float width, float height);
    // Puts a control of the window at the right end of the page's header.
    void addHeaderControl(QWidget* control);

    // ExamWebViewDelegate
    void didReceiveScriptMessage(const ScriptMessage& message) override;
    void didFailNavigation(const QString& error) override;
    void didFinishNavigation() override;

    // Parts of the page, for the window and for tests.
    QWidget* mainView() const { return m_mainView; }
    QWidget* secView() const { return m_secView; }
    QWidget* threeView() const { return m_threeView; }
    QLabel* nameTitle() const { return m_nameTitle; }
    QLabel* phoneitle() const { return m_phoneitle; }
    QLabel* paperTitle() const { return m_paperTitle; }
    QLabel* splitTitle() const { return m_splitTitle; }
    QLabel* splitTime() const { return m_splitTime; }
    ThreeStateButton* serviceBtn() const { return m_serviceBtn; }
    SettingDjsViewController* djsVC() const { return m_djsVC; }
    ExamWebView* webView() const { return m_webView.get(); }
    QUrl examUrl() const;

private:
    void buildLayout();
    void start_interview();
    void showDjsPage();
    void user_recevied_message(const Notification& notification);
    void evaluate(const QString& script, int code, const QString& method);
    void refreshClock();
    void showFailure();

    ExamFeatureFactory& m_features;
    ExamHost* m_host;
    ExamWebViewFactory* m_webViewFactory = nullptr;
    InterviewViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<ExamBaseModel> m_examModel;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    std::shared_ptr<TRTCModel> m_trtcModel;
    float m_fullWidth = 0;
    float m_fullHeight = 0;
    bool m_recordType = false;
    QString m_ewmImgUrl;

    std::unique_ptr<ExamRoom> m_room;
    std::unique_ptr<ProctoringCaptures> m_captures;
    std::unique_ptr<ExamWebView> m_preparedWebView;
    std::unique_ptr<ExamWebView> m_webView;
    QPointer<SettingDjsViewController> m_djsVC;
    bool m_loaded = false;
    bool m_pageLoaded = false;
    bool m_forceSubmitPending = false;
    std::vector<ObserverToken> m_observers;
    TaskHandle m_clock;

    QWidget* m_splitView = nullptr;
    QHBoxLayout* m_headerEnd = nullptr;
    QLabel* m_splitTitle = nullptr;
    QLabel* m_splitTime = nullptr;
    QLabel* m_nameTitle = nullptr;
    QLabel* m_phoneitle = nullptr;
    QLabel* m_paperTitle = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_mainView = nullptr;
    QWidget* m_secView = nullptr;
    QLabel* m_secText = nullptr;
    QWidget* m_threeView = nullptr;
    QWidget* m_sideArea = nullptr;
    ThreeStateButton* m_timuRefreshBtn = nullptr;
    ThreeStateButton* m_serviceBtn = nullptr;
};

}  // namespace velmora
