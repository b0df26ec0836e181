/*
 * Builds the pairing panel at fixed positions. An inner main view holds a title, the 188-pixel QR
 * image and the refresh button in a vertical layout, while the close button sits on the outer
 * widget. Both buttons only post notifications. The show and hide methods toggle the image label
 * and the close button; only showBack(image) replaces the picture.
 */
#include "exam/room/QrViewController.h"

#include "exam/room/RoomButtonStyle.h"
#include "runtime/NotificationCenter.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace velmora {

QrViewController::QrViewController(QWidget* parent)
    : QWidget(parent),
      m_mainView(new QWidget(this)),
      m_backImgView(new QLabel(m_mainView)),
      m_refreshBtn(new ThreeStateButton(m_mainView)),
      m_closeBtn(new ThreeStateButton(this))
{
    setObjectName(QStringLiteral("QrViewController"));
    m_mainView->setObjectName(QStringLiteral("mainView"));
    m_mainView->setAttribute(Qt::WA_StyledBackground);
    m_mainView->setStyleSheet(QStringLiteral("#mainView { border: 0.5px solid rgba(229, 230, 235, 13); }"));
    // The outer widget has no layout, so the main view and the close button keep these exact pixel
    // positions.
    m_mainView->setGeometry(40, 40, 520, 340);

    auto* title = new QLabel(QStringLiteral("请使用手机扫描二维码，作为第二视角加入考试"), m_mainView);
    title->setAlignment(Qt::AlignCenter);
    m_backImgView->setFixedSize(188, 188);
    // Whatever its size, the QR image is stretched to fill the 188 by 188 label.
    m_backImgView->setScaledContents(true);
    m_refreshBtn->setTitle(QStringLiteral("刷新二维码"));
    m_refreshBtn->setFixedSize(120, 32);
    styleRoomButton(m_refreshBtn, QColor(22, 93, 255), QColor(232, 243, 255), QColor(22, 93, 255), 4.5);

    auto* layout = new QVBoxLayout(m_mainView);
    layout->addWidget(title);
    layout->addWidget(m_backImgView, 0, Qt::AlignHCenter);
    layout->addWidget(m_refreshBtn, 0, Qt::AlignHCenter);

    m_closeBtn->setTitle(QStringLiteral("关闭"));
    // Because it is a child of the outer widget, the close button lies above the main view's top
    // edge at y 40, and hiding the main view leaves it in place.
    m_closeBtn->setGeometry(520, 8, 72, 28);
    styleRoomButton(m_closeBtn, QColor(22, 93, 255), QColor(232, 243, 255), QColor(22, 93, 255), 4.5);

    connect(m_refreshBtn, &ThreeStateButton::clicked, this,
            [] { NotificationCenter::defaultCenter().post(QStringLiteral("refreshQrClick")); });
    connect(m_closeBtn, &ThreeStateButton::clicked, this,
            [] { NotificationCenter::defaultCenter().post(QStringLiteral("hideFourView")); });
}

void QrViewController::showBack(const QImage& image)
{
    // The new pixmap replaces the previous code, and the label is shown again in case hideBack had
    // run.
    m_backImgView->setPixmap(QPixmap::fromImage(image));
    m_backImgView->show();
}

// Shows the last pixmap set, if there was one.
void QrViewController::showBack()
{
    m_backImgView->show();
}

void QrViewController::hideBack()
{
    m_backImgView->hide();
}

void QrViewController::showCloseBtn()
{
    m_closeBtn->show();
}

void QrViewController::hideCloseBtn()
{
    m_closeBtn->hide();
}

}  // namespace velmora
