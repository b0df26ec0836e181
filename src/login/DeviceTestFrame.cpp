/*
 * Holds what the device test pages share. The constructor creates the caption, the device pop-up,
 * the answer buttons and a hidden error banner, and wires the two answer buttons to the subclass's
 * okClick and cannotListenedClick. Subclasses place and style the buttons with the protected
 * helpers, may add tips with buildTips, and register for the permission notification with
 * observeAuthMessages. An answer goes through takeAnswer, which runs only once, using m_left to
 * drop later calls.
 */
#include "login/DeviceTestFrame.h"

#include "login/DeviceTestTips.h"
#include "util/UtilTools.h"
#include "widgets/Icons.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QComboBox>
#include <QLabel>

namespace velmora {

namespace {

// The notification name that triggers the permission hint.
const QString kAuthMessage = QStringLiteral("show_auth_msg");

// Returns a copy of the colour with the given alpha.
QColor at(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

// The initializers run in the header's declaration order, and m_tip3View comes before m_nameLabel
// there; the label is the banner's child, so keep that order.
DeviceTestFrame::DeviceTestFrame(const QString& deviceCaption, QWidget* parent)
    : QWidget(parent),
      m_okButton(new ThreeStateButton(this)),
      m_noButton(new ThreeStateButton(this)),
      m_tipsBtn(new ThreeStateButton(this)),
      m_devicePopUp(new QComboBox(this)),
      m_tip3View(new QWidget(this)),
      m_nameLabel(new QLabel(m_tip3View)),
      m_nameField(new QLabel(deviceCaption, this))
{
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette page = ui::lightPalette();
    page.setColor(QPalette::Window, Qt::white);
    setPalette(page);

    // The caption runs from x 60 to 140, where the pop-up begins.
    m_nameField->setGeometry(60, 28, 80, 28);
    m_nameField->setFont(ui::systemFont(14));
    m_devicePopUp->setGeometry(140, 28, 340, 28);
    m_devicePopUp->setFont(ui::systemFont(13));

    // The style sheet in styleTip3View selects the banner by this object name.
    m_tip3View->setObjectName(QStringLiteral("tip3View"));
    auto* icon = new QLabel(m_tip3View);
    // A 14 px icon at y 9 is centred in the 32 px banner.
    icon->setGeometry(12, 9, 14, 14);
    icon->setPixmap(icons::load(QStringLiteral("Error"), QSize(14, 14)));
    m_nameLabel->setGeometry(32, 0, 440, 32);
    m_nameLabel->setFont(ui::systemFont(12));
    // Plain text, so banner messages are never read as markup.
    m_nameLabel->setTextFormat(Qt::PlainText);
    QPalette red = m_nameLabel->palette();
    red.setColor(QPalette::WindowText, QColor(245, 63, 63));
    m_nameLabel->setPalette(red);
    m_tip3View->hide();

    for (ThreeStateButton* button : {m_okButton, m_noButton})
        button->setFont(ui::systemFont(14));
    m_tipsBtn->setFont(ui::systemFont(12));
    m_tipsBtn->setTitle(QStringLiteral("检测遇到问题？"));
    // The lambdas make the virtual calls at click time, once the subclass is fully built.
    connect(m_okButton, &ThreeStateButton::clicked, this, [this] { okClick(); });
    connect(m_noButton, &ThreeStateButton::clicked, this, [this] { cannotListenedClick(); });
}

DeviceTestFrame::~DeviceTestFrame() = default;

void DeviceTestFrame::placeAnswerButtons(const QRect& okFrame, const QRect& noFrame, const QRect& tipsFrame)
{
    m_okButton->setGeometry(okFrame);
    m_noButton->setGeometry(noFrame);
    m_tipsBtn->setGeometry(tipsFrame);
}

void DeviceTestFrame::settingsButton(ThreeStateButton* button, std::optional<QColor> title,
                                     std::optional<QColor> back, std::optional<QColor> border, double radius)
{
    // All twelve colours are reset to an invalid QColor first, so a group left out does not keep
    // an earlier call's colours.
    for (const auto set :
         {&ThreeStateButton::setNormalColor, &ThreeStateButton::setHoverColor, &ThreeStateButton::setSelectedColor,
          &ThreeStateButton::setHighlightColor, &ThreeStateButton::setBackgroundNormalColor,
          &ThreeStateButton::setBackgroundHoverColor, &ThreeStateButton::setBackgroundSelectedColor,
          &ThreeStateButton::setBackgroundHighlightColor, &ThreeStateButton::setBorderNormalColor,
          &ThreeStateButton::setBorderHoverColor, &ThreeStateButton::setBorderSelectedColor,
          &ThreeStateButton::setBorderHighlightColor})
        (button->*set)(QColor());
    if (title) {
        button->setNormalColor(at(*title, 1.0));
        button->setHoverColor(at(*title, 0.9));
        button->setSelectedColor(at(*title, 0.5));
        // Title and background use alpha 1 for normal, 0.9 for hover, 0.5 for selected and 1 for
        // highlight.
        button->setHighlightColor(at(*title, 1.0));
    }
    if (back) {
        button->setBackgroundNormalColor(at(*back, 1.0));
        button->setBackgroundHoverColor(at(*back, 0.9));
        button->setBackgroundSelectedColor(at(*back, 0.5));
        button->setBackgroundHighlightColor(at(*back, 1.0));
    }
    if (border) {
        // The border alphas differ from the groups above: hover 1, normal 0.9, highlight 0.5,
        // selected 1.
        button->setBorderHoverColor(at(*border, 1.0));
        button->setBorderNormalColor(at(*border, 0.9));
        button->setBorderHighlightColor(at(*border, 0.5));
        button->setBorderSelectedColor(at(*border, 1.0));
    }
    button->setCornerNormalRadius(radius);
    button->setCornerHoverRadius(radius);
    button->setCornerSelectedRadius(radius);
    button->setCornerHighlightRadius(radius);
    button->setCanSelected(false);
    button->setHasBorder(true);
    // This always enables the button; closeOkButton disables it again afterwards.
    button->setEnabled(true);
}

void DeviceTestFrame::styleNoButton()
{
    // The skip button is red text on pink, with hover at 0.8 alpha and every other state at full
    // alpha.
    const QColor red(245, 63, 63);
    const QColor pink(255, 236, 232);
    m_noButton->setNormalColor(at(red, 1.0));
    m_noButton->setHoverColor(at(red, 0.8));
    m_noButton->setSelectedColor(at(red, 1.0));
    m_noButton->setHighlightColor(at(red, 1.0));
    m_noButton->setBackgroundNormalColor(at(pink, 1.0));
    m_noButton->setBackgroundHoverColor(at(pink, 0.8));
    m_noButton->setBackgroundSelectedColor(at(pink, 1.0));
    m_noButton->setBackgroundHighlightColor(at(pink, 1.0));
    m_noButton->setBorderHoverColor(at(red, 1.0));
    m_noButton->setBorderNormalColor(at(red, 0.8));
    m_noButton->setBorderHighlightColor(at(red, 1.0));
    m_noButton->setBorderSelectedColor(at(red, 1.0));
    m_noButton->setCornerNormalRadius(4);
    m_noButton->setCornerHoverRadius(4);
    m_noButton->setCornerSelectedRadius(4);
    m_noButton->setCornerHighlightRadius(4);
    m_noButton->setCanSelected(false);
    m_noButton->setHasBorder(true);
    m_noButton->setEnabled(true);
}

void DeviceTestFrame::openOkButton()
{
    settingsButton(m_okButton, QColor(22, 93, 255), QColor(232, 243, 255), QColor(22, 93, 255), 4);
}

void DeviceTestFrame::closeOkButton()
{
    settingsButton(m_okButton, QColor(169, 174, 185), QColor(255, 255, 255), QColor(169, 174, 185), 4);
    // settingsButton has just enabled the button, so the disabling must come after it.
    m_okButton->setEnabled(false);
}

void DeviceTestFrame::styleTip3View()
{
    // Without this attribute a plain QWidget would not paint the style sheet's background.
    m_tip3View->setAttribute(Qt::WA_StyledBackground);
    m_tip3View->setStyleSheet(QStringLiteral("#tip3View { background-color: rgb(255,236,232); border-radius: 6px; }"));
}

void DeviceTestFrame::styleTipsBtn()
{
    // A plain red text: no background, no border, and no action of its own.
    const QColor red(255, 0, 0);
    for (const auto set : {&ThreeStateButton::setNormalColor, &ThreeStateButton::setHoverColor,
                           &ThreeStateButton::setSelectedColor, &ThreeStateButton::setHighlightColor})
        (m_tipsBtn->*set)(red);
    for (const auto set : {&ThreeStateButton::setBackgroundNormalColor, &ThreeStateButton::setBackgroundHoverColor,
                           &ThreeStateButton::setBackgroundSelectedColor,
                           &ThreeStateButton::setBackgroundHighlightColor, &ThreeStateButton::setBorderNormalColor,
                           &ThreeStateButton::setBorderHoverColor, &ThreeStateButton::setBorderSelectedColor,
                           &ThreeStateButton::setBorderHighlightColor})
        (m_tipsBtn->*set)(Qt::transparent);
    m_tipsBtn->setCornerNormalRadius(0.1);
    m_tipsBtn->setCornerHoverRadius(0.1);
    m_tipsBtn->setCornerSelectedRadius(0.1);
    m_tipsBtn->setCornerHighlightRadius(0.1);
    m_tipsBtn->setCanSelected(false);
    m_tipsBtn->setHasBorder(true);
    m_tipsBtn->setTitle(m_tipsBtn->title());
}

void DeviceTestFrame::showBanner(const QString& text)
{
    m_nameLabel->setText(text);
    m_tip3View->show();
}

void DeviceTestFrame::hideBanner()
{
    m_tip3View->hide();
}

void DeviceTestFrame::fillPopUp(const QStringList& names)
{
    m_devicePopUp->clear();
    m_devicePopUp->addItems(names);
}

void DeviceTestFrame::observeAuthMessages()
{
    // Each show_auth_msg notification calls showAuthHint until m_authObserver is reset in
    // stopObservingAuthMessages.
    m_authObserver = NotificationCenter::defaultCenter().addObserver(
        kAuthMessage, [this](const Notification&) { showAuthHint(); }, this);
}

void DeviceTestFrame::stopObservingAuthMessages()
{
    m_authObserver.reset();
}

void DeviceTestFrame::showAuthHint()
{
    const QString hint = authHint();
    // An empty hint from the subclass shows nothing.
    if (!hint.isEmpty())
        UtilTools::showOnlyText(hint, this);
}

void DeviceTestFrame::buildTips(const QString& advice)
{
    // The tip views and close button are created with the page as their ancestor; only the two
    // views and the close connection are kept here.
    const DeviceTestTips tips = DeviceTestTips::build(this, advice);
    m_tip1View = tips.tip1View;
    m_tip2View = tips.tip2View;
    connect(tips.closeButton, &ThreeStateButton::clicked, this, &DeviceTestFrame::closeClick);
}

void DeviceTestFrame::settingTips2View()
{
    // Null on pages that never called buildTips, so the tips action does nothing there.
    if (m_tip2View)
        m_tip2View->show();
}

void DeviceTestFrame::closeClick()
{
    if (m_tip2View)
        m_tip2View->hide();
}

void DeviceTestFrame::takeAnswer(const QString& status, const QString& desc)
{
    // A second answer, such as a click on the other button, is dropped.
    if (m_left)
        return;
    // The page is marked and stops observing before goOn, because after goOn the wizard may have
    // removed it.
    markLeft();
    stopObservingAuthMessages();
    // Nothing of the page is used after this: the wizard may have taken it away.
    goOn();
    // sendBehaviourLog is static and reads no member, so it can run after goOn.
    sendBehaviourLog(status, desc);
}

void DeviceTestFrame::sendBehaviourLog(const QString& status, const QString& desc)
{
    UtilTools::log4j(QString(), QStringLiteral("client_env_check"), status, desc);
}

}  // namespace velmora
