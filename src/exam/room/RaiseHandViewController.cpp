/*
 * Builds the link-mic panel at fixed pixel positions. It has a 400 by 225 video view with a
 * centred video-off icon laid over it, a row of four styled time boxes, a disabled next button,
 * and a red hang-up button that only posts "user_hang_up". showBack and hideBack toggle the icon
 * label, which covers the whole video view.
 */
#include "exam/room/RaiseHandViewController.h"

#include "exam/room/RoomButtonStyle.h"
#include "runtime/NotificationCenter.h"
#include "widgets/Icons.h"
#include "widgets/VideoFrameView.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmora {

RaiseHandViewController::RaiseHandViewController(QWidget* parent)
    : QWidget(parent),
      m_mainView(new VideoFrameView(this)),
      m_backImgView(new QLabel(m_mainView)),
      m_nextBtn(new ThreeStateButton(this)),
      m_hangUpBtn(new ThreeStateButton(this))
{
    setObjectName(QStringLiteral("RaiseHandViewController"));
    m_mainView->setObjectName(QStringLiteral("mainView"));
    m_mainView->setGeometry(20, 20, 400, 225);
    m_mainView->setAttribute(Qt::WA_StyledBackground);
    m_mainView->setStyleSheet(QStringLiteral("#mainView { border: 0.5px solid rgba(229, 230, 235, 13); }"));
    // The label covers the full video area, so showing it hides the invigilator's picture
    // completely.
    m_backImgView->setGeometry(0, 0, 400, 225);
    m_backImgView->setAlignment(Qt::AlignCenter);
    m_backImgView->setPixmap(icons::load(QStringLiteral("videooff"), QSize(96, 96)));

    // The four time boxes of the panel's design; nothing counts in them.
    auto* boxes = new QWidget(this);
    boxes->setGeometry(440, 20, 140, 32);
    auto* boxRow = new QHBoxLayout(boxes);
    boxRow->setContentsMargins(0, 0, 0, 0);
    for (const char* name : {"dayView", "hourView", "minutesView", "secondsView"}) {
        auto* box = new QWidget(boxes);
        box->setObjectName(QString::fromLatin1(name));
        box->setAttribute(Qt::WA_StyledBackground);
        // Each stylesheet selects its box by object name, so every rule reaches only its own box.
        box->setStyleSheet(QStringLiteral("#%1 { border-radius: 7.5px; background: rgba(242, 243, 245, 13); }")
                               .arg(QString::fromLatin1(name)));
        boxRow->addWidget(box);
    }

    m_nextBtn->setTitle(QStringLiteral("下一步"));
    m_nextBtn->setGeometry(440, 260, 120, 32);
    styleRoomButton(m_nextBtn, QColor(255, 255, 255), QColor(22, 93, 255), std::nullopt, 4.5);
    // This must come after styleRoomButton, which ends by enabling the button; in the reverse
    // order the button would start enabled.
    m_nextBtn->setEnabled(false);

    m_hangUpBtn->setTitle(QStringLiteral("挂断"));
    m_hangUpBtn->setGeometry(140, 270, 160, 36);
    // The hang-up button has no border colour, so its border is drawn transparent.
    styleRoomButton(m_hangUpBtn, QColor(255, 255, 255), QColor(245, 63, 63), std::nullopt, 4.5);
    connect(m_hangUpBtn, &ThreeStateButton::clicked, this,
            [] { NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up")); });
}

void RaiseHandViewController::showBack()
{
    m_backImgView->show();
}

void RaiseHandViewController::hideBack()
{
    m_backImgView->hide();
}

}  // namespace velmora
