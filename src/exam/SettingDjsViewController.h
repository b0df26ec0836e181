#pragma once

#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Task.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QLabel;

namespace velmora {

class ThreeStateButton;

// What the countdown page tells the exam page. Operations do nothing unless overridden.
class SettingDjsViewControllerDelegate {
public:
    virtual ~SettingDjsViewControllerDelegate() = default;
    // The paper is open: load the exam web page.
    virtual void nextIntoInterviewPage2() {}
    virtual void forwardMessage(const QVariant& /*message*/) {}
    virtual void lastPageFromAgree() {}
};

// The page before the paper opens: asks the gateway how long until it opens, counts down in four
// boxes on the server clock every 0.8 s and enters the exam page once when the time is up.
class SettingDjsViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCountdownPath = "examinee/web/examinee/exam/countdown";
    static constexpr qint64 kOneDayMs = 86400000;
    static constexpr int kDayHiddenOffset = -55;
    static constexpr int kDayShownOffset = -30;

    explicit SettingDjsViewController(QWidget* parent = nullptr);
    ~SettingDjsViewController() override;

    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }
    void setPaperModel(std::shared_ptr<ExamBasePapersModel> paper) { m_paperModel = std::move(paper); }
    void setDelegate(SettingDjsViewControllerDelegate* delegate) { m_delegate = delegate; }
    // The server clock in ms; the shared server clock unless a test gives another.
    void setServerNow(std::function<qint64()> now) { m_serverNow = std::move(now); }

    // Styles the page, asks for the countdown and observes "djs_dianji_ok". Once.
    void viewDidLoad();
    void loadData();
    // Shows a remaining time in the boxes.
    void settingValueByTimeChazhi(qint64 millis);
    void releaseTime();

    void nextClick();
    void lastClick();
    void checkBtnClick();
    void closeClick();
    void settingTips2View();

    // What the page shows.
    QString dayText() const;
    QString hourText() const;
    QString minuteText() const;
    QString secondText() const;
    bool dayBoxShown() const { return m_dayShown; }
    int leftConstraint() const { return m_leftConstraint; }
    bool tickerRunning() const { return m_ticker.isActive(); }
    bool entered() const { return m_entered; }
    ThreeStateButton* nextBtn() const { return m_nextBtn; }
    ThreeStateButton* lastBtn() const { return m_lastBtn; }
    QCheckBox* agreeCheckBtn() const { return m_agreeCheckBtn; }

private:
    using ReplyHandler = void (SettingDjsViewController::*)(const QJsonValue&);
    using FailureHandler = void (SettingDjsViewController::*)();

    void requestCountdown(ReplyHandler onReply, FailureHandler onFailure);
    bool alertRefusal(qint64 code);
    void replyReceived(const QJsonValue& reply);
    void nextReplyReceived(const QJsonValue& reply);
    void transportFailed();
    void starttimer1();
    void loopCheck1();
    void scheduleEntry();
    void hideAllAndIntoNextPage();
    void postAlert(const QString& content, const QString& num);
    qint64 serverNow() const;

    std::shared_ptr<ExamBaseModel> m_examModel;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    SettingDjsViewControllerDelegate* m_delegate = nullptr;
    std::function<qint64()> m_serverNow;

    qint64 m_djsTime = 0;
    qint64 m_zsServerTime = 0;
    TaskHandle m_ticker;
    TaskHandle m_retry;
    TaskHandle m_entry;
    int m_failures = 0;
    bool m_loaded = false;
    bool m_entered = false;
    ObserverToken m_confirmations;

    bool m_dayShown = false;
    int m_leftConstraint = kDayHiddenOffset;
    QWidget* m_dayView = nullptr;
    QLabel* m_dayLabel = nullptr;
    QLabel* m_hourLabel = nullptr;
    QLabel* m_minutesLabel = nullptr;
    QLabel* m_secondsLabel = nullptr;
    QHBoxLayout* m_boxes = nullptr;
    ThreeStateButton* m_lastBtn = nullptr;
    ThreeStateButton* m_nextBtn = nullptr;
    QCheckBox* m_agreeCheckBtn = nullptr;
    QWidget* m_tip2View = nullptr;
};

}  // namespace velmora
