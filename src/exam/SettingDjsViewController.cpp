/*
 * Builds the countdown page and shows the remaining time that a CountdownFlow reports. The flow
 * owns the timing: its remainingChanged signal drives settingValueByTimeChazhi, and its entered
 * signal is passed to the delegate as nextIntoInterviewPage2. The constructor only builds widgets
 * and wires the signals. viewDidLoad must run once, after the paper model is set, because it hands
 * the paper id to the flow and starts it. The agree box and the next button are linked through
 * checkBtnClick, which enables next only while the box is checked.
 */
#include "exam/SettingDjsViewController.h"

#include "exam/ExamButtonStyle.h"
#include "support/logging/Log.h"
#include "util/CountdownText.h"
#include "widgets/ThreeStateButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Builds one box: a column holding a 72x72 frame with a "00" value label, and the unit caption
// under it. The column is appended to the row and stored in *box when box is non-null. The value
// label is returned so the caller can set its text later.
QLabel* addBox(QHBoxLayout* row, const QString& unit, QWidget** box)
{
    // The box and its unit go together, so hiding the day box hides its unit as well.
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    auto* frame = new QWidget(column);
    // The ID selector in the style sheet matches only this frame, so the value label inside does
    // not take its background or radius.
    frame->setObjectName(QStringLiteral("countdownBox"));
    // A plain QWidget paints a style-sheet background only with this attribute set.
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

SettingDjsViewController::SettingDjsViewController(QWidget* parent)
    : QWidget(parent), m_flow(new CountdownFlow(this))
{
    // The flow reports the remaining milliseconds, which go straight into the four boxes.
    connect(m_flow, &CountdownFlow::remainingChanged, this, &SettingDjsViewController::settingValueByTimeChazhi);
    // With no delegate set, entering the paper is silently dropped.
    connect(m_flow, &CountdownFlow::entered, this, [this] {
        if (m_delegate)
            m_delegate->nextIntoInterviewPage2();
    });
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("SettingDjsViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(2);
    auto* caption = new QLabel(QStringLiteral("距离开考还有"), this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("font-size: 18px; color: rgb(29,33,41);"));
    layout->addWidget(caption);
    // The stretches on both sides keep the boxes centred, whether the day box is shown or hidden.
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
    // The day box stays hidden until settingValueByTimeChazhi sees at least a full day left.
    m_dayView->hide();
    m_agreeCheckBtn->hide();
    m_lastBtn->hide();
    m_nextBtn->hide();
}

SettingDjsViewController::~SettingDjsViewController() = default;

void SettingDjsViewController::viewDidLoad()
{
    // A second call returns here, so the flow is never started twice.
    if (m_loaded)
        return;
    m_loaded = true;
    styleExamButton(*m_lastBtn, QColor(29, 33, 41), QColor(242, 243, 245), std::nullopt, 4.5);
    styleExamButton(*m_nextBtn, QColor(255, 255, 255), QColor(22, 93, 255), std::nullopt, 4.5);
    // The next button stays disabled until checkBtnClick sees the agree box checked.
    m_nextBtn->setEnabled(false);
    // If no paper model has been set, the flow gets an empty id.
    m_flow->setPaperId(m_paperModel ? m_paperModel->paperId : QString());
    // start runs after setPaperId, so the flow already has its paper when it begins.
    m_flow->start();
}

void SettingDjsViewController::settingValueByTimeChazhi(qint64 millis)
{
    // The threshold is inclusive. At 86,400,000 ms the day box shows and the offset is -30. At
    // 86,399,999 ms it hides and the offset is -55.
    m_dayShown = millis >= kOneDayMs;
    m_dayView->setVisible(m_dayShown);
    // This offset is only stored here and is read back through leftConstraint().
    m_leftConstraint = m_dayShown ? kDayShownOffset : kDayHiddenOffset;
    // While hidden, the day label is not updated, so it keeps its last text.
    if (m_dayShown)
        m_dayLabel->setText(CountdownText::twoDigits(CountdownText::days(millis)));
    m_hourLabel->setText(CountdownText::twoDigits(CountdownText::hours(millis)));
    m_minutesLabel->setText(CountdownText::twoDigits(CountdownText::minutes(millis)));
    m_secondsLabel->setText(CountdownText::twoDigits(CountdownText::seconds(millis)));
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
    // The next button's enabled state tracks the checkbox exactly, on every toggle.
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
    // Each text getter returns what the box currently shows, which is "00" before the first
    // update.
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
