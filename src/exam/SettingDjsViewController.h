#pragma once

#include "exam/CountdownFlow.h"
#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"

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

// The page before the paper opens: shows in four boxes the time its flow counts down and tells the
// exam page when the paper is open. The agree box and the two buttons are built but not shown:
// waiting for the paper needs none of them, and entering early must not be offered.
class SettingDjsViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kOneDayMs = 86400000;
    static constexpr int kDayHiddenOffset = -55;
    static constexpr int kDayShownOffset = -30;

    explicit SettingDjsViewController(QWidget* parent = nullptr);
    ~SettingDjsViewController() override;

    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }
    void setPaperModel(std::shared_ptr<ExamBasePapersModel> paper) { m_paperModel = std::move(paper); }
    void setDelegate(SettingDjsViewControllerDelegate* delegate) { m_delegate = delegate; }
    // The server clock in ms; the shared server clock unless a test gives another.
    void setServerNow(std::function<qint64()> now) { m_flow->setServerNow(std::move(now)); }

    // Styles the page and starts the flow. Once.
    void viewDidLoad();
    void loadData() { m_flow->loadData(); }
    // Shows a remaining time in the boxes.
    void settingValueByTimeChazhi(qint64 millis);
    void releaseTime() { m_flow->releaseTime(); }

    void nextClick() { m_flow->nextClick(); }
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
    bool tickerRunning() const { return m_flow->tickerRunning(); }
    bool entered() const { return m_flow->hasEntered(); }
    CountdownFlow& flow() const { return *m_flow; }
    ThreeStateButton* nextBtn() const { return m_nextBtn; }
    ThreeStateButton* lastBtn() const { return m_lastBtn; }
    QCheckBox* agreeCheckBtn() const { return m_agreeCheckBtn; }

private:
    std::shared_ptr<ExamBaseModel> m_examModel;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    SettingDjsViewControllerDelegate* m_delegate = nullptr;
    CountdownFlow* m_flow;
    bool m_loaded = false;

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
