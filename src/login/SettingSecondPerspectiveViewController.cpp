/*
 * Builds and runs the second-view pairing page. On the first show, initData fetches a timestamp.
 * requestPairing then sends a GET with that timestamp and the paper type. pairingAnswered stores
 * the pairing code and the app download addresses, draws the code as a QR image and schedules the
 * next initData. A failed request goes to retryLater instead, which waits for the delay taken from
 * m_retryDelay. Presence messages toggle the connected views and the next button, and a p2p
 * command can end the page. Network and timestamp callbacks reach the page only through a
 * QPointer.
 */
#include "login/SettingSecondPerspectiveViewController.h"

#include "login/PageButtonLooks.h"
#include "login/PageParts.h"
#include "models/ExamBasePapersModel.h"
#include "models/RTMModel.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"
#include "widgets/Icons.h"
#include "widgets/ThreeStateButton.h"

#include <QHideEvent>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>

namespace velmora {

using pageparts::button;
using pageparts::styledView;

namespace {

// Passed to UtilTools::formatUrl together with the t and examType parameters.
const QString kPairingPath = QStringLiteral("examinee/2view/authurl");

// The page's texts: 13 points, wrapped.
QLabel* textLabel(const QString& text, const QRect& frame, const QColor& colour, QWidget* parent)
{
    QLabel* label = pageparts::textLabel(text, frame, 13, colour, parent);
    label->setWordWrap(true);
    return label;
}

// Present, not null and not the empty text.
std::optional<QString> address(const QJsonObject& data, const QString& key)
{
    const auto text = json::text(data.value(key));
    // An absent or empty value becomes std::nullopt, which callers turn into an empty QString, so
    // openJiankaoApp leaves that address out.
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

SettingSecondPerspectiveViewController::SettingSecondPerspectiveViewController(QWidget* parent) : QWidget(parent)
{
    // The size is set before buildLayout, whose children use fixed frames inside 640 by 400.
    resize(kWidth, kHeight);
    buildLayout();
}

SettingSecondPerspectiveViewController::~SettingSecondPerspectiveViewController()
{
    // Both scheduled initData calls are cancelled, so neither runs for a destroyed page.
    m_refresh.cancel();
    m_retry.cancel();
}

void SettingSecondPerspectiveViewController::buildLayout()
{
    setObjectName(QStringLiteral("secondViewPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#secondViewPage { background-color: white; }"));
    const QColor dark(29, 33, 41);

    textLabel(QStringLiteral("请使用第二视角APP扫描二维码，将手机作为第二视角摄像头"), QRect(60, 8, 520, 22), dark, this)
        ->setAlignment(Qt::AlignCenter);
    m_faceImageView = new QLabel(this);
    m_faceImageView->setObjectName(QStringLiteral("faceImageView"));
    m_faceImageView->setGeometry(230, 40, 180, 180);
    m_faceImageView->setScaledContents(true);

    m_view2Success = new QWidget(this);
    m_view2Success->setObjectName(QStringLiteral("view2Success"));
    m_view2Success->setGeometry(120, 232, 400, 40);
    m_view2SuccessBackground = styledView("view2SuccessBackground", QRect(0, 0, 400, 40),
                                          QStringLiteral("background-color: rgba(0,0,0,13);"), m_view2Success);
    textLabel(QStringLiteral("第二视角已连接"), QRect(16, 0, 368, 40), QColor(0, 180, 42), m_view2Success);
    // At first only the not-connected strip (m_view3Success) shows; showConnected swaps the two
    // strips and tipSuccessView.
    m_view2Success->hide();
    m_view3Success = styledView("view3Success", QRect(120, 232, 400, 40),
                                QStringLiteral("background-color: rgb(255,236,232); border: 0.1px solid transparent; "
                                               "border-radius: 6px;"),
                                this);
    textLabel(QStringLiteral("第二视角未连接，请用手机扫描上方二维码"), QRect(16, 0, 368, 40), QColor(245, 63, 63),
              m_view3Success);
    m_tipSuccessView = new QWidget(this);
    m_tipSuccessView->setObjectName(QStringLiteral("tipSuccessView"));
    m_tipSuccessView->setGeometry(120, 280, 400, 24);
    auto* icon = new QLabel(m_tipSuccessView);
    icon->setGeometry(0, 2, 20, 20);
    icon->setPixmap(icons::load(QStringLiteral("Success"), QSize(20, 20)));
    textLabel(QStringLiteral("连接成功，请点击下一步进入考试"), QRect(24, 0, 376, 24), dark, m_tipSuccessView);
    m_tipSuccessView->hide();

    m_openJiankaoBtn = button(QStringLiteral("下载第二视角APP"), QRect(60, 352, 150, 36), this);
    m_lastBtn = button(QStringLiteral("上一步"), QRect(245, 352, 150, 36), this);
    m_nextBtn = button(QStringLiteral("下一步"), QRect(430, 352, 150, 36), this);
    stylePageButton(m_lastBtn, dark, QColor(242, 243, 245));
    stylePageButton(m_nextBtn, QColor(255, 255, 255), QColor(22, 93, 255));
    // Next stays disabled until an online message from the paired phone arrives; a p2p skip
    // reaches nextClick without it.
    m_nextBtn->setEnabled(false);
    stylePageButton(m_openJiankaoBtn, QColor(255, 255, 255), QColor(22, 93, 255));

    // Created after the other children, so it is stacked above them; settingTips2View raises it as
    // well.
    m_tip2View = styledView("tip2View", QRect(120, 60, 400, 150),
                            QStringLiteral("background-color: white; border: 0.5px solid rgb(229,230,235); "
                                           "border-radius: 6px;"),
                            this);
    textLabel(QStringLiteral("第二视角提示"), QRect(16, 8, 300, 24), dark, m_tip2View);
    textLabel(QStringLiteral("请在手机上安装第二视角APP并扫描二维码；手机连接后即可进入考试。"), QRect(16, 36, 368, 100),
              QColor(78, 89, 105), m_tip2View);
    auto* close = button(QStringLiteral("×"), QRect(364, 8, 24, 24), m_tip2View);
    close->setCanSelected(false);
    close->setEnabled(true);
    connect(close, &ThreeStateButton::clicked, this, &SettingSecondPerspectiveViewController::closeClick);
    m_tip2View->hide();

    connect(m_nextBtn, &ThreeStateButton::clicked, this, &SettingSecondPerspectiveViewController::nextClick);
    connect(m_lastBtn, &ThreeStateButton::clicked, this, &SettingSecondPerspectiveViewController::lastClick);
    connect(m_openJiankaoBtn, &ThreeStateButton::clicked, this, &SettingSecondPerspectiveViewController::openJiankaoApp);
}

void SettingSecondPerspectiveViewController::initData()
{
    // A retry still pending would send a second request beside this one, so it is dropped first.
    m_retry.cancel();
    // The timestamp arrives later, and the QPointer makes the callback do nothing if the page was
    // deleted meanwhile.
    QPointer<SettingSecondPerspectiveViewController> self(this);
    UtilTools::getTimestamp([self](const QString& t) {
        if (self)
            self->requestPairing(t);
    });
}

void SettingSecondPerspectiveViewController::requestPairing(const QString& t)
{
    const QString url = UtilTools::formatUrl(
        kPairingPath, {{QStringLiteral("t"), t}, {QStringLiteral("examType"), m_paperModel ? m_paperModel->type : QString()}});
    QPointer<SettingSecondPerspectiveViewController> self(this);
    // The same handler is passed for both failure callbacks, so either kind of failure leads to
    // retryLater.
    const auto failed = [self](const NetError&) {
        if (self)
            self->retryLater();
    };
    NetRequestClass::NetRequestGET(
        url, {},
        [self](const QJsonValue& reply) {
            if (self)
                self->pairingAnswered(reply.toObject());
        },
        failed, failed);
}

void SettingSecondPerspectiveViewController::pairingAnswered(const QJsonObject& reply)
{
    // Any answer, even a refused one, resets m_retryDelay, so a later failure starts its delays
    // afresh.
    m_retryDelay.reset();
    // A refused code returns with neither a refresh nor a retry scheduled, so nothing more is
    // requested until initData runs again; the log shows the code as decimal text, or "none" when
    // it is absent.
    if (json::integerOr(reply, QStringLiteral("code")) != 200) {
        VLOG_INFO(QStringLiteral("second view: pairing refused (code %1)")
                      .arg(json::decimalTextOr(reply, QStringLiteral("code"), QStringLiteral("none"))));
        return;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    // A missing code leaves an empty string, which is still passed to the delegate and drawn.
    m_pairingCode = json::decimalText(data.value(QStringLiteral("code"))).value_or(QString());
    m_androidUrl = address(data, QStringLiteral("anroidurl")).value_or(QString());
    m_iosUrl = address(data, QStringLiteral("iosurl")).value_or(QString());
    if (m_delegate)
        m_delegate->forEwmImageUrl(m_pairingCode);
    // A null image sets an empty pixmap, which clears the label instead of leaving the previous
    // code visible.
    const QImage code = UtilTools::qrImageForString(m_pairingCode, kQrSize);
    m_faceImageView->setPixmap(code.isNull() ? QPixmap() : QPixmap::fromImage(code));
    // The code is renewed while the page lives; the chain ends with the page.
    m_refresh.cancel();
    m_refresh = Scheduler::shared().after(kRefreshInterval, this, [this] { initData(); });
}

void SettingSecondPerspectiveViewController::retryLater()
{
    // The count is milliseconds, so a delay of 1500 is logged as 1.5 s.
    const Duration delay = m_retryDelay.next();
    VLOG_INFO(QStringLiteral("second view: pairing request failed, asked again in %1 s").arg(delay.count() / 1000.0));
    m_retry.cancel();
    m_retry = Scheduler::shared().after(delay, this, [this] { initData(); });
}

void SettingSecondPerspectiveViewController::user_recevied_message2(const Notification& note)
{
    const QVariantMap& message = note.userInfo;
    const QString method = message.value(QStringLiteral("method")).toString();
    // Presence counts only from the paired phone: the sender must match the RTMModel's secondId
    // with senderRole 1, and a missing model or an empty secondId rejects every message.
    if (method == QLatin1String("online") || method == QLatin1String("offline")) {
        const auto login = note.object.value<std::shared_ptr<RTMModel>>();
        const QString senderId = message.value(QStringLiteral("senderId")).toString();
        if (!login || login->secondId.isEmpty() || senderId != login->secondId
            || message.value(QStringLiteral("senderRole")).toString() != QLatin1String("1"))
            return;
        showConnected(method == QLatin1String("online"));
        return;
    }
    if (method == QLatin1String("p2p")) {
        const QString cmd = message.value(QStringLiteral("playload")).toMap().value(QStringLiteral("cmd")).toString();
        // Either command moves on as if next were pressed, even while the button is disabled;
        // m_done stops it from repeating.
        if (cmd == QLatin1String("skip2view") || cmd == QLatin1String("offline"))
            nextClick();
    }
}

void SettingSecondPerspectiveViewController::showConnected(bool connected)
{
    m_view2Success->setVisible(connected);
    m_tipSuccessView->setVisible(connected);
    m_view3Success->setVisible(!connected);
    m_nextBtn->setEnabled(connected);
}

void SettingSecondPerspectiveViewController::nextClick()
{
    // m_done makes sure the delegate hears nextIntoThreePage once, whether it comes from the
    // button or from a p2p command.
    if (m_done)
        return;
    m_done = true;
    // Dropping the token stops presence messages, and because m_done is set, showEvent will not
    // register again.
    m_presenceToken.reset();
    if (m_delegate)
        m_delegate->nextIntoThreePage();
}

void SettingSecondPerspectiveViewController::lastClick()
{
    if (m_delegate)
        m_delegate->lastPageFromSecondPerspective();
}

void SettingSecondPerspectiveViewController::openJiankaoApp()
{
    QVariantMap userInfo;
    // Empty addresses are left out of userInfo instead of being posted as empty values.
    if (!m_androidUrl.isEmpty())
        userInfo.insert(QStringLiteral("androidUrl"), m_androidUrl);
    if (!m_iosUrl.isEmpty())
        userInfo.insert(QStringLiteral("iosUrl"), m_iosUrl);
    // Posted with an empty object, carrying only the addresses the last answer supplied.
    NotificationCenter::defaultCenter().post(QStringLiteral("openChuangkou"), {}, userInfo);
}

void SettingSecondPerspectiveViewController::settingTips2View()
{
    m_tip2View->show();
    m_tip2View->raise();
}

void SettingSecondPerspectiveViewController::closeClick()
{
    m_tip2View->hide();
}

void SettingSecondPerspectiveViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_done)
        return;
    // Registering only when no token is active avoids a second observer after a spontaneous hide,
    // which keeps the token.
    if (!m_presenceToken.isActive()) {
        m_presenceToken = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("user_recevied_message2view"), [this](const Notification& n) { user_recevied_message2(n); },
            this);
    }
    // The first showing loads the page: the pairing request starts once the models are set.
    if (!m_loaded) {
        // Later showings skip initData and rely on the refresh timer.
        m_loaded = true;
        initData();
    }
}

void SettingSecondPerspectiveViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, such as minimizing, and keep listening; a
    // hide made by the program drops the observer until the next show.
    if (!event->spontaneous())
        m_presenceToken.reset();
}

}  // namespace velmora
