#include "exam/SettingDjsViewController.h"

#include "exam/ExamButtonStyle.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/CountdownText.h"
#include "util/UtilTools.h"
#include "widgets/ThreeStateButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr Duration kTick = 800ms;
constexpr Duration kEntryDelay = 300ms;
// A failed request is made again after 1 s, then 2, 4, … up to 30 s between attempts.
constexpr Duration kFirstRetry = 1s;
constexpr Duration kLongestRetry = 30s;

QLabel* addBox(QHBoxLayout* row, const QString& unit, QWidget** box)
{
    // The box and its unit go together, so hiding the day box hides its unit as well.
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    auto* frame = new QWidget(column);
    frame->setObjectName(QStringLiteral("countdownBox"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral(
        "#countdownBox { background: rgb(242,243,245); border-radius: 7.5px; border: 0px solid transparent; }"));
    frame->setFixedSize(72, 72);
    auto* layout = new QVBoxLayout(frame);
    auto* value = new QLabel(QStringLiteral("00"), frame);
    value->setAlignment(Qt::AlignCenter);
    value->setStyleSheet(QStringLiteral("font-size: 28px; color: rgb(29,33,41);"));
    layout->addWidget(value);
    auto* caption = new QLabel(unit, column);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color: rgb(134,144,156);"));
    columnLayout->addWidget(frame, 0, Qt::AlignCenter);
    columnLayout->addWidget(caption);
    row->addWidget(column);
    if (box)
        *box = column;
    return value;
}

}  // namespace

SettingDjsViewController::SettingDjsViewController(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("SettingDjsViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(2);
    auto* caption = new QLabel(QStringLiteral("距离开考还有"), this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("font-size: 18px; color: rgb(29,33,41);"));
    layout->addWidget(caption);
    m_boxes = new QHBoxLayout;
    m_boxes->addStretch();
    m_dayLabel = addBox(m_boxes, QStringLiteral("天"), &m_dayView);
    m_hourLabel = addBox(m_boxes, QStringLiteral("时"), nullptr);
    m_minutesLabel = addBox(m_boxes, QStringLiteral("分"), nullptr);
    m_secondsLabel = addBox(m_boxes, QStringLiteral("秒"), nullptr);
    m_boxes->addStretch();
    layout->addLayout(m_boxes);

    m_agreeCheckBtn = new QCheckBox(QStringLiteral("我已阅读考试须知"), this);
    layout->addWidget(m_agreeCheckBtn, 0, Qt::AlignCenter);
    connect(m_agreeCheckBtn, &QCheckBox::toggled, this, [this] { checkBtnClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_lastBtn = new ThreeStateButton(this);
    m_lastBtn->setTitle(QStringLiteral("上一步"));
    m_lastBtn->setFixedSize(120, 36);
    m_nextBtn = new ThreeStateButton(this);
    m_nextBtn->setTitle(QStringLiteral("进入考试"));
    m_nextBtn->setFixedSize(120, 36);
    buttons->addWidget(m_lastBtn);
    buttons->addWidget(m_nextBtn);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_lastBtn, &QPushButton::clicked, this, [this] { lastClick(); });
    connect(m_nextBtn, &QPushButton::clicked, this, [this] { nextClick(); });

    m_tip2View = new QLabel(QStringLiteral("考试开始后将自动进入答题页面"), this);
    m_tip2View->hide();
    layout->addWidget(m_tip2View, 0, Qt::AlignCenter);
    layout->addStretch(3);
    m_dayView->hide();
}

SettingDjsViewController::~SettingDjsViewController()
{
    releaseTime();
    m_retry.cancel();
    m_entry.cancel();
}

void SettingDjsViewController::viewDidLoad()
{
    if (m_loaded)
        return;
    m_loaded = true;
    styleExamButton(*m_lastBtn, QColor(29, 33, 41), QColor(242, 243, 245), std::nullopt, 4.5);
    styleExamButton(*m_nextBtn, QColor(255, 255, 255), QColor(22, 93, 255), std::nullopt, 4.5);
    m_nextBtn->setEnabled(false);
    loadData();
    m_confirmations = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("djs_dianji_ok"), [this](const Notification&) { loadData(); }, this);
}

qint64 SettingDjsViewController::serverNow() const
{
    return m_serverNow ? m_serverNow() : ServerClock::shared().currentServerTime();
}

void SettingDjsViewController::loadData()
{
    if (m_entered)
        return;
    m_retry.cancel();
    requestCountdown(&SettingDjsViewController::replyReceived, &SettingDjsViewController::transportFailed);
}

// Both the page load and the "next" button ask the same question; only what follows the answer differs.
void SettingDjsViewController::requestCountdown(ReplyHandler onReply, FailureHandler onFailure)
{
    QPointer<SettingDjsViewController> self(this);
    const QString paperId = m_paperModel ? m_paperModel->paperId : QString();
    UtilTools::getTimestamp(
        [self, paperId, onReply, onFailure](const QString& t) {
            if (!self)
                return;
            const QString url = UtilTools::formatUrl(QString::fromLatin1(kCountdownPath),
                                                     {{QStringLiteral("t"), t},
                                                      {QStringLiteral("paperId"), paperId},
                                                      {QStringLiteral("timeType"), QStringLiteral("1")}});
            NetRequestClass::NetRequestGET(
                url, QJsonValue(),
                [self, onReply](const QJsonValue& reply) {
                    if (self)
                        (self.data()->*onReply)(reply);
                },
                nullptr,
                [self, onFailure](const NetError&) {
                    VLOG_INFO(QStringLiteral("failure1"));
                    if (self && onFailure)
                        (self.data()->*onFailure)();
                },
                false, QStringLiteral("正在查询.."), self.data());
        },
        this);
}

void SettingDjsViewController::transportFailed()
{
    if (m_entered)
        return;
    const Duration delay = std::min<Duration>(kFirstRetry * (1LL << std::min(m_failures, 5)), kLongestRetry);
    ++m_failures;
    m_retry = Scheduler::shared().after(delay, this, [this] { loadData(); });
}

void SettingDjsViewController::postAlert(const QString& content, const QString& num)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_alertString"), {},
                                             {{QStringLiteral("title"), QStringLiteral("提示")},
                                              {QStringLiteral("content"), content},
                                              {QStringLiteral("imageName"), QStringLiteral("tip_warn")},
                                              {QStringLiteral("num"), num}});
}

// Late arrival and too many entries end the way in the same way whichever request got the answer.
bool SettingDjsViewController::alertRefusal(qint64 code)
{
    switch (code) {
    case 206:
        postAlert(QStringLiteral("您已迟到无法参加考试，请联系工作人员处理后，重新登录"), QStringLiteral("2"));
        return true;
    case 201:
        postAlert(QStringLiteral("您已超过最大入场次数，请联系工作人员处理后，重新登录"), QStringLiteral("2"));
        return true;
    default:
        return false;
    }
}

void SettingDjsViewController::replyReceived(const QJsonValue& reply)
{
    m_failures = 0;
    if (m_entered)
        return;
    const QJsonObject object = reply.toObject();
    const qint64 code = json::integerOr(object, QStringLiteral("code"));
    if (alertRefusal(code))
        return;
    if (code != 200) {
        postAlert(json::decimalTextOr(object, QStringLiteral("msg")), QStringLiteral("3"));
        return;
    }
    const qint64 countdown =
        json::integerOr(object.value(QStringLiteral("data")).toObject(), QStringLiteral("countdown"));
    if (countdown <= 0) {
        scheduleEntry();
        return;
    }
    m_djsTime = countdown;
    m_zsServerTime = serverNow();
    starttimer1();
}

// One entry however many answers or ticks find the time up.
void SettingDjsViewController::scheduleEntry()
{
    if (!m_entry.isActive())
        m_entry = Scheduler::shared().after(kEntryDelay, this, [this] { hideAllAndIntoNextPage(); });
}

void SettingDjsViewController::starttimer1()
{
    if (m_ticker.isActive())
        return;
    m_ticker = Scheduler::shared().every(kTick, this, [this] { loopCheck1(); });
}

void SettingDjsViewController::releaseTime()
{
    m_ticker.cancel();
    m_ticker = {};
}

void SettingDjsViewController::loopCheck1()
{
    const qint64 remaining = m_zsServerTime + m_djsTime - serverNow();
    if (remaining > 0) {
        settingValueByTimeChazhi(remaining);
        return;
    }
    releaseTime();
    scheduleEntry();
}

void SettingDjsViewController::settingValueByTimeChazhi(qint64 millis)
{
    m_dayShown = millis >= kOneDayMs;
    m_dayView->setVisible(m_dayShown);
    m_leftConstraint = m_dayShown ? kDayShownOffset : kDayHiddenOffset;
    if (m_dayShown)
        m_dayLabel->setText(CountdownText::twoDigits(CountdownText::days(millis)));
    m_hourLabel->setText(CountdownText::twoDigits(CountdownText::hours(millis)));
    m_minutesLabel->setText(CountdownText::twoDigits(CountdownText::minutes(millis)));
    m_secondsLabel->setText(CountdownText::twoDigits(CountdownText::seconds(millis)));
}

void SettingDjsViewController::hideAllAndIntoNextPage()
{
    if (m_entered)
        return;
    m_entered = true;
    m_confirmations.reset();
    releaseTime();
    m_retry.cancel();
    m_entry.cancel();
    if (m_delegate)
        m_delegate->nextIntoInterviewPage2();
}

void SettingDjsViewController::nextClick()
{
    if (m_entered)
        return;
    requestCountdown(&SettingDjsViewController::nextReplyReceived, nullptr);
}

void SettingDjsViewController::nextReplyReceived(const QJsonValue& reply)
{
    const QJsonObject object = reply.toObject();
    const qint64 code = json::integerOr(object, QStringLiteral("code"));
    if (alertRefusal(code))
        return;
    switch (code) {
    case 200:
        hideAllAndIntoNextPage();
        return;
    default:
        postAlert(json::decimalTextOr(object, QStringLiteral("msg")), QStringLiteral("2"));
    }
}

void SettingDjsViewController::lastClick()
{
    if (m_delegate)
        m_delegate->lastPageFromAgree();
}

void SettingDjsViewController::checkBtnClick()
{
    const bool on = m_agreeCheckBtn->isChecked();
    VLOG_INFO(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    m_nextBtn->setEnabled(on);
}

void SettingDjsViewController::closeClick()
{
    m_tip2View->hide();
}

void SettingDjsViewController::settingTips2View()
{
    m_tip2View->show();
}

QString SettingDjsViewController::dayText() const
{
    return m_dayLabel->text();
}

QString SettingDjsViewController::hourText() const
{
    return m_hourLabel->text();
}

QString SettingDjsViewController::minuteText() const
{
    return m_minutesLabel->text();
}

QString SettingDjsViewController::secondText() const
{
    return m_secondsLabel->text();
}

}  // namespace velmora
