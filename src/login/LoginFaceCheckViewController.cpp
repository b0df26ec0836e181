/*
 * Drives the exam entry page. build() lays out fixed-position widgets at construction, and
 * viewDidLoad(), called once after the exam model is set, fills in the title and time windows and
 * sends one countdown request per paper. Each answer writes the paper's countdown and enable text
 * onto the shared paper model. placePaper() then asks entry::place which button takes the paper,
 * how it looks and whether a ticker runs. Tickers measure elapsed server time from a per-slot base
 * and retitle the button until the time runs out. A click checks the screenshot permission and
 * hands the button's paper to ExamJoin, whose completion goes to the delegate.
 */
#include "login/LoginFaceCheckViewController.h"

#include "login/EntryRules.h"
#include "login/FilledButton.h"
#include "login/ExamJoin.h"
#include "models/ExamBaseModel.h"
#include "models/ModelFields.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QHideEvent>
#include <QLabel>
#include <QPointer>

namespace velmora {

namespace {

using Paper = std::shared_ptr<ExamBasePapersModel>;

// Gateway path of the per-paper countdown query; fetchCountdown adds t, paperId and paperType to
// it.
const QString kCountdownPath = QStringLiteral("examinee/web/examinee/wait/countdown2");
// Title colour for both button styles: styleWaiting pairs it with kWaitingBack and styleOpen with
// kOpenBack, which is also the close button's background.
const QColor kInk(29, 33, 41);
const QColor kWaitingBack(154, 186, 245);
const QColor kOpenBack(22, 93, 255);

// Reads back the paper that placePaper stored on the button; a button with nothing placed on it
// holds an empty QVariant and yields a null pointer.
Paper paperOn(const ThreeStateButton* button)
{
    return button->obj().value<Paper>();
}

// The result is whatever the callback has set by the time getServerTime returns; if no call back
// happens first, it is 0.
qint64 serverNow()
{
    qint64 now = 0;
    UtilTools::getServerTime([&now](const QString& t) { now = t.toLongLong(); });
    return now;
}

// Creates a child label; the parent widget owns and deletes it, so callers keep only raw pointers.
QLabel* label(QWidget* parent, const QRect& frame, double points, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto* text = new QLabel(parent);
    text->setGeometry(frame);
    text->setFont(ui::systemFont(points));
    text->setAlignment(alignment);
    return text;
}

}  // namespace

// Every widget is built here so that viewDidLoad and placePaper can rely on them; a join result is
// forwarded only if a delegate is set when it arrives.
LoginFaceCheckViewController::LoginFaceCheckViewController(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    m_join = new ExamJoin(this, this);
    m_join->setOnJoined([this](Paper paper) {
        if (m_delegate)
            m_delegate->intoCheckWindow(std::move(paper));
    });
    build();
}

// Stops both tickers so that neither fires into a page being destroyed.
LoginFaceCheckViewController::~LoginFaceCheckViewController()
{
    releaseTimers();
}

void LoginFaceCheckViewController::build()
{
    m_backView = new QWidget(this);
    m_backView->setObjectName(QStringLiteral("backView"));
    m_backView->setGeometry(40, 20, kWidth - 80, 44);
    m_backView->setStyleSheet(QStringLiteral("#backView { border: 1px solid rgba(29,33,41,0.05); border-radius: 22px; }"));

    m_titleLabel = label(this, QRect(40, 20, kWidth - 80, 44), 20);
    m_titleLabel->setTextFormat(Qt::PlainText);  // the server's exam title, shown as written
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(29,33,41); font-weight: bold;"));

    auto* formalCaption = label(this, QRect(40, 96, kWidth - 80, 22), 14);
    formalCaption->setText(QStringLiteral("正式考试时间"));
    m_formalTimeLabel = label(this, QRect(40, 120, kWidth - 80, 22), 14);
    m_mockCaption = label(this, QRect(40, 146, kWidth - 80, 22), 14);
    m_mockCaption->setText(QStringLiteral("模拟考试时间"));
    m_simulationTimeLabel = label(this, QRect(40, 170, kWidth - 80, 22), 14);

    m_tipView = new QWidget(this);
    m_tipView->setGeometry(170, 252, 12, 12);
    m_tipView->setStyleSheet(QStringLiteral("background: rgb(0,180,42); border-radius: 6px; border: 0.1px solid transparent;"));
    m_tipView->hide();
    m_tipLabel = label(this, QRect(186, 246, 300, 24), 12, Qt::AlignLeft | Qt::AlignVCenter);
    m_tipLabel->setText(QStringLiteral("考试已开放，可以进入"));
    m_tipLabel->hide();

    m_formalButton = new ThreeStateButton(this);
    m_formalButton->setGeometry(120, 290, 180, 40);
    m_formalButton->setTitle(QStringLiteral("进入考试"));
    m_mockButton = new ThreeStateButton(this);
    m_mockButton->setGeometry(340, 290, 180, 40);
    m_mockButton->setTitle(QStringLiteral("进入模拟考试"));
    connect(m_formalButton, &ThreeStateButton::clicked, this, &LoginFaceCheckViewController::joinFormalInterviewClick);
    connect(m_mockButton, &ThreeStateButton::clicked, this, &LoginFaceCheckViewController::joinSimulationInterviewClick);

    // A second panel of the layout that no flow fills.
    m_secBackView = new QWidget(this);
    // Covers the whole page; it is created last so that it stacks above the other widgets when
    // shown.
    m_secBackView->setGeometry(rect());
    m_secBackView->setStyleSheet(QStringLiteral("background: white;"));
    m_closePageBtn = new ThreeStateButton(m_secBackView);
    m_closePageBtn->setGeometry(kWidth / 2 - 60, kHeight - 60, 120, 36);
    m_closePageBtn->setTitle(QStringLiteral("关闭"));
    styleFilledButton(m_closePageBtn, QColor(255, 255, 255), kOpenBack, 5);
    connect(m_closePageBtn, &ThreeStateButton::clicked, this, &LoginFaceCheckViewController::closePageClick);
    m_secBackView->hide();
}

// With no exam set this returns without loading, so a later call after setExamModel still works;
// once loaded, m_loaded makes every further call do nothing.
void LoginFaceCheckViewController::viewDidLoad()
{
    if (m_loaded || !m_examModel)
        return;
    m_loaded = true;
    const ExamBaseModel& exam = *m_examModel;
    // Missing info becomes a default-constructed one, so the labels show its empty fields.
    const ExamBaseInfoModel info = exam.examInfoModel ? *exam.examInfoModel : ExamBaseInfoModel();
    m_titleLabel->setText(info.exam_name);

    const QString early = entry::earlyEntryText(info.advanceTime);
    const auto windowText = [&early](const QString& start, const QString& end) {
        // Escaped because the appended span makes the label render rich text, while the window
        // text itself must show literally.
        const QString plain = entry::windowText(start, end).toHtmlEscaped();
        return early.isEmpty() ? plain : plain + QStringLiteral("<span style=\"color: rgb(0,122,255);\">%1</span>").arg(early);
    };
    m_formalTimeLabel->setText(windowText(info.start_time, info.end_time));
    m_simulationTimeLabel->setText(windowText(info.mock_start_time, info.mock_end_time));

    styleWaiting(m_formalButton);
    styleWaiting(m_mockButton);
    // For any paper count other than two, only the formal button is used: the mock widgets are
    // hidden and the formal button is centred, e.g. x = (640 − 180) / 2 = 230.
    if (exam.papersModel.size() != 2) {
        m_mockButton->hide();
        m_simulationTimeLabel->hide();
        m_mockCaption->hide();
        m_formalButton->move((kWidth - m_formalButton->width()) / 2, m_formalButton->y());
    }
    // Null papers are skipped; every other paper gets its own request, and the answers may place
    // papers in any order.
    for (const Paper& paper : exam.papersModel) {
        if (paper)
            fetchCountdown(paper);
    }

    // A reloadToRtm notification restarts the join with whatever paper ExamJoin last held.
    m_reloadObserver = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("reloadToRtm"), [this](const Notification&) { m_join->start(m_join->paper()); }, this);

    // A screenshot exam without screen permission asks the application to show its permission
    // alert; the page still loads.
    if (info.screenshot == QStringLiteral("1") && !UtilTools::isHasScreenAuth())
        NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_alertString_auth"), {},
                                                 {{QStringLiteral("num"), QStringLiteral("3")}});
}

int LoginFaceCheckViewController::paperCount() const
{
    return m_examModel ? static_cast<int>(m_examModel->papersModel.size()) : 0;
}

// Two asynchronous hops, a timestamp and then a GET; the QPointer lets each callback stop if the
// page has been destroyed in the meantime.
void LoginFaceCheckViewController::fetchCountdown(const Paper& paper)
{
    const QPointer<LoginFaceCheckViewController> self(this);
    UtilTools::getTimestamp(
        [self, paper](const QString& t) {
            if (!self)
                return;
            const QString url = UtilTools::formatUrl(kCountdownPath, {{QStringLiteral("t"), t},
                                                                      {QStringLiteral("paperId"), paper->paperId},
                                                                      {QStringLiteral("paperType"), paper->type}});
            // Both failure paths only log, so the paper stays unplaced and its button keeps the
            // waiting look.
            auto failed = [](const NetError&) { VLOG_INFO(QStringLiteral("failure1")); };
            NetRequestClass::NetRequestGET(
                url, {},
                [self, paper](const QJsonValue& value) {
                    if (!self)
                        return;
                    const QJsonObject reply = value.toObject();
                    // A code other than 200 shows the server's message over the page and leaves
                    // the paper unplaced.
                    if (json::integerOr(reply, QStringLiteral("code")) != 200) {
                        UtilTools::showOnlyText(json::text(reply.value(QStringLiteral("msg"))).value_or(QString()),
                                                self.data());
                        return;
                    }
                    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
                    // A countdown that cannot be read opens nothing: the paper stays unplaced, as
                    // after a refusal.
                    const std::optional<qint64> countdown = fields::readableInteger(data, u"countdown");
                    // A countdown longer than kLongestCountdownMs is refused the same way as an
                    // unreadable one.
                    if (!countdown || *countdown > ExamBasePapersModel::kLongestCountdownMs) {
                        VLOG_WARN(QStringLiteral("entry: paper %1 left unplaced; its countdown is no time to wait")
                                      .arg(paper->paperId));
                        return;
                    }
                    // Both fields are written onto the shared paper model before placement, since
                    // placePaper passes the whole paper to entry::place.
                    paper->enabled = json::decimalTextOr(data, QStringLiteral("enable"), QString());
                    paper->countdown = *countdown;
                    self->placePaper(paper);
                },
                failed, failed);
        },
        this);
}

void LoginFaceCheckViewController::placePaper(const Paper& paper)
{
    const int count = paperCount();
    // Shows the mock widgets again whenever the exam has two papers.
    if (count == 2) {
        m_mockButton->show();
        m_simulationTimeLabel->show();
        m_mockCaption->show();
    }
    const entry::Placement placement = entry::place(count, *paper);
    ThreeStateButton* button = placement.slot == entry::Slot::Formal ? m_formalButton : m_mockButton;
    button->setObj(QVariant::fromValue(paper));
    // The slot's base is reset to the current server time on every placement; a ticker already
    // running for that slot is kept, so repeated placements never stack tickers.
    if (placement.startTicker) {
        const bool formal = placement.slot == entry::Slot::Formal;
        TaskHandle& ticker = formal ? m_formalTicker : m_mockTicker;
        (formal ? m_formalBase : m_mockBase) = serverNow();
        if (!ticker.isActive())
            ticker = Scheduler::shared().every(kTick, this, [this, formal] { formal ? formalTick() : mockTick(); });
    }
    if (placement.look == entry::Look::Open)
        styleOpen(button);
    else
        styleWaiting(button);
    // Unchanged leaves the open-exam marker as an earlier placement set it.
    if (placement.marker != entry::Placement::Marker::Unchanged) {
        const bool shown = placement.marker == entry::Placement::Marker::Shown;
        m_tipView->setVisible(shown);
        m_tipLabel->setVisible(shown);
    }
    // An empty title keeps the button's current one.
    if (!placement.title.isEmpty())
        button->setTitle(placement.title);
}

qint64 LoginFaceCheckViewController::elapsedSince(qint64 base) const
{
    return serverNow() - base;
}

// Runs every kTick. With two papers, only the type "0" paper drives the formal button; with one
// paper, that paper does; any other count does nothing.
void LoginFaceCheckViewController::formalTick()
{
    const int count = paperCount();
    if (count != 1 && count != 2)
        return;
    // Elapsed server time since this slot's last placement; entry::formalRemaining combines it
    // with the stored countdown and the advance time.
    const qint64 elapsed = elapsedSince(m_formalBase);
    const qint64 advance = m_examModel->examInfoModel ? m_examModel->examInfoModel->advanceTime : 0;
    for (const Paper& paper : m_examModel->papersModel) {
        if (!paper || (count == 2 && paper->type != QStringLiteral("0")))
            continue;
        const qint64 remaining = entry::formalRemaining(paper->countdown, elapsed, advance);
        // At zero or below, the ticker stops and the button is enabled, styled open and given its
        // entry title; until then it stays disabled and shows the remaining time.
        if (remaining <= 0) {
            m_formalTicker.cancel();
            m_formalButton->setEnabled(true);
            styleOpen(m_formalButton);
            m_formalButton->setTitle(entry::openTitle(count, *paper));
        } else {
            m_formalButton->setEnabled(false);
            m_formalButton->setTitle(entry::countdownText(remaining));
        }
    }
}

// Only for two-paper exams, and only for the type "1" paper. The button's enabled state and style
// are never changed here, and zero remaining still shows a countdown; only a negative value stops
// the ticker and restores the title.
void LoginFaceCheckViewController::mockTick()
{
    if (paperCount() != 2)
        return;
    const qint64 elapsed = elapsedSince(m_mockBase);
    for (const Paper& paper : m_examModel->papersModel) {
        if (!paper || paper->type != QStringLiteral("1"))
            continue;
        const qint64 remaining = entry::mockRemaining(paper->countdown, elapsed);
        if (remaining < 0) {
            m_mockTicker.cancel();
            m_mockButton->setTitle(QStringLiteral("进入模拟考试"));
        } else {
            m_mockButton->setTitle(entry::countdownText(remaining));
        }
    }
}

void LoginFaceCheckViewController::joinFormalInterviewClick()
{
    join(m_formalButton);
}

void LoginFaceCheckViewController::joinSimulationInterviewClick()
{
    join(m_mockButton);
}

bool LoginFaceCheckViewController::isJoining() const
{
    return m_join->isBusy();
}

// The same screenshot-permission check as in viewDidLoad, except that here it blocks the join.
void LoginFaceCheckViewController::join(ThreeStateButton* button)
{
    if (m_examModel && m_examModel->examInfoModel && m_examModel->examInfoModel->screenshot == QStringLiteral("1")
        && !UtilTools::isHasScreenAuth()) {
        NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_alertString_auth"), {},
                                                 {{QStringLiteral("num"), QStringLiteral("3")}});
        return;
    }
    // Starts ExamJoin with the button's paper; its completion reaches intoCheckWindow through the
    // constructor's callback.
    m_join->start(paperOn(button));
}

void LoginFaceCheckViewController::closePageClick()
{
    m_secBackView->hide();
}

// Only hides that the application itself requests stop the tickers; spontaneous hides from the
// window system leave them running.
void LoginFaceCheckViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        releaseTimers();
}

void LoginFaceCheckViewController::releaseTimers()
{
    m_formalTicker.cancel();
    m_mockTicker.cancel();
}

void LoginFaceCheckViewController::styleWaiting(ThreeStateButton* button)
{
    styleFilledButton(button, kInk, kWaitingBack, 5);
}

void LoginFaceCheckViewController::styleOpen(ThreeStateButton* button)
{
    styleFilledButton(button, kInk, kOpenBack, 5);
}

}  // namespace velmora
