/*
 * Builds a fixed-size white panel showing two QR code images with their captions, a close and a
 * next button, and a cover image kept hidden. setEwm renders each non-empty address into its image
 * view through UtilTools::qrImageForString and leaves the other view untouched. The close action
 * posts a notification through NotificationCenter instead of calling the delegate, and no call
 * here goes through the delegate. showBack and hideBack lay the cover over the whole main view or
 * remove it again.
 */
#include "login/DownloadViewController.h"

#include "login/PageButtonLooks.h"
#include "runtime/NotificationCenter.h"
#include "util/UtilTools.h"
#include "widgets/Icons.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QLabel>

namespace velmora {

namespace {

// Creates a centred label owned by `parent`, so Qt deletes it with the panel. Plain text format
// keeps the caption from ever being read as rich text, and the palette fixes a dark text colour
// whatever the theme.
QLabel* caption(const QString& text, const QRect& frame, double points, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(frame);
    label->setFont(ui::systemFont(points));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(29, 33, 41));
    label->setPalette(palette);
    return label;
}

// Creates an empty image label named for the stylesheet. Scaled contents make the QR pixmap,
// rendered at kQrSize (288), shrink to fit the 200 by 200 frame.
QLabel* codeView(const char* name, const QRect& frame, QWidget* parent)
{
    auto* view = new QLabel(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setGeometry(frame);
    view->setScaledContents(true);
    return view;
}

}  // namespace

DownloadViewController::DownloadViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadPanel"));
    resize(kWidth, kHeight);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#downloadPanel { background-color: white; }"));

    m_mainView = new QWidget(this);
    m_mainView->setObjectName(QStringLiteral("mainView"));
    // This frame matches the cover label's frame below, which lets the cover hide every code and
    // caption at once.
    m_mainView->setGeometry(24, 16, 564, 300);
    m_mainView->setAttribute(Qt::WA_StyledBackground);
    m_mainView->setStyleSheet(QStringLiteral("#mainView { border: 0.5px solid rgba(229,230,235,13); }"));
    caption(QStringLiteral("请使用手机扫描二维码，下载第二视角APP"), QRect(0, 8, 564, 24), 14, m_mainView);
    m_androidImgView = codeView("androidImgView", QRect(72, 44, 200, 200), m_mainView);
    m_iosImgView = codeView("iosImgView", QRect(292, 44, 200, 200), m_mainView);
    caption(QStringLiteral("安卓手机"), QRect(72, 252, 200, 24), 13, m_mainView);
    caption(QStringLiteral("苹果手机"), QRect(292, 252, 200, 24), 13, m_mainView);

    // Boxes of the layout that hold nothing in this panel.
    for (const char* name : {"dayView", "hourView", "minutesView", "secondsView"}) {
        auto* box = new QWidget(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#%1 { background-color: rgba(242,243,245,13); border: 1px solid transparent; "
                                          "border-radius: 7.5px; }")
                               .arg(QString::fromLatin1(name)));
        box->hide();
    }

    // The cover shares the main view's frame and parent, so once shown and raised it covers the
    // whole content area.
    m_backImgView = new QLabel(this);
    m_backImgView->setObjectName(QStringLiteral("backImgView"));
    m_backImgView->setGeometry(24, 16, 564, 300);
    m_backImgView->setAlignment(Qt::AlignCenter);
    m_backImgView->setPixmap(icons::load(QStringLiteral("videooff"), QSize(64, 64)));
    m_backImgView->hide();

    m_closeBtn = new ThreeStateButton(this);
    m_closeBtn->setGeometry(146, 332, 150, 36);
    m_closeBtn->setFont(ui::systemFont(14));
    m_closeBtn->setTitle(QStringLiteral("关闭"));
    stylePageButton(m_closeBtn, QColor(22, 93, 255), QColor(234, 243, 254), QColor(22, 93, 255));
    m_nextBtn = new ThreeStateButton(this);
    m_nextBtn->setGeometry(316, 332, 150, 36);
    m_nextBtn->setFont(ui::systemFont(14));
    m_nextBtn->setTitle(QStringLiteral("下一步"));
    stylePageButton(m_nextBtn, QColor(255, 255, 255), QColor(22, 93, 255));
    // The next button starts disabled and gets no connection here.
    m_nextBtn->setEnabled(false);
    // The close button is the only control wired in this constructor.
    connect(m_closeBtn, &ThreeStateButton::clicked, this, &DownloadViewController::closePa);
}

DownloadViewController::~DownloadViewController() = default;

void DownloadViewController::setEwm(const QString& androidUrl, const QString& iosUrl)
{
    showCode(m_androidImgView, androidUrl);
    showCode(m_iosImgView, iosUrl);
}

void DownloadViewController::showCode(QLabel* view, const QString& address)
{
    // An empty address returns before any rendering, so the view keeps whatever code it showed
    // before.
    if (address.isEmpty())
        return;
    const QImage code = UtilTools::qrImageForString(address, kQrSize);
    // A null image means rendering failed, and the previous pixmap stays.
    if (!code.isNull())
        view->setPixmap(QPixmap::fromImage(code));
}

void DownloadViewController::closePa()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("user_close_jiankao_tc"));
}

void DownloadViewController::unhandClick()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
}

void DownloadViewController::showBack()
{
    m_backImgView->show();
    // Raising keeps the cover above its siblings even if they were restacked after it was created.
    m_backImgView->raise();
}

void DownloadViewController::hideBack()
{
    m_backImgView->hide();
}

}  // namespace velmora
