/*
 * Builds the room's side column as a fixed vertical stack of child widgets and shows or hides them
 * from a RoomViewState. The constructor creates, styles and lays out every widget once; render
 * then only toggles visibility and sets the pairing-code pixmap, so it can run on each state
 * change. The constructor ends by rendering a default RoomViewState, so every view that render
 * toggles starts hidden until the controller's state says otherwise.
 */
#include "exam/room/RoomSideView.h"

#include "exam/room/RoomButtonStyle.h"
#include "widgets/SurfaceVideoView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace velmora {
namespace {

// Makes a coloured text mark; color.name() gives "#rrggbb", e.g. QColor(0, 180, 42) becomes
// "#00b42a", which the style sheet uses as the text colour.
QWidget* mark(const QString& name, const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// Wraps a button in a zero-margin row that centres it at 120×30. render hides and shows this
// holder, not the button. setParent gives the hand buttons, which are created without a parent, an
// owner that deletes them with the holder.
QWidget* holder(const QString& name, ThreeStateButton* button, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    button->setParent(view);
    button->setFixedSize(120, 30);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    return view;
}

}  // namespace

// The QR label, the refresh button and its caption are children of m_secondSightVideoView, so
// hiding that one widget hides the whole second-camera area.
RoomSideView::RoomSideView(QWidget* parent)
    : QWidget(parent),
      m_myVideoView(new SurfaceVideoView(this)),
      m_secondSightVideoView(new QWidget(this)),
      m_qrImage(new QLabel(m_secondSightVideoView)),
      m_secondSightBtn(new ThreeStateButton(m_secondSightVideoView)),
      m_secondSightLabel(new QLabel(QStringLiteral("手机扫码作为第二视角"), m_secondSightVideoView)),
      m_view2Sub(new QLabel(QStringLiteral("第二视角已连接"), this)),
      m_greenView(mark(QStringLiteral("greenView"), QStringLiteral("● 第二视角已连接"), QColor(0, 180, 42), this)),
      m_redView(mark(QStringLiteral("redView"), QStringLiteral("● 第二视角未连接"), QColor(245, 63, 63), this)),
      m_handBtn(new ThreeStateButton),
      m_handCancelBtn(new ThreeStateButton)
{
    setObjectName(QStringLiteral("RoomSideView"));
    m_myVideoView->setObjectName(QStringLiteral("myVideoView"));
    m_myVideoView->setFixedSize(240, 135);
    m_secondSightVideoView->setObjectName(QStringLiteral("secondSightVideoView"));
    m_qrImage->setFixedSize(120, 120);
    // Scaled contents fit the pairing code into 120×120 whatever size the image arrives in.
    m_qrImage->setScaledContents(true);
    m_secondSightBtn->setTitle(QStringLiteral("刷新"));
    m_secondSightBtn->setFixedSize(80, 28);
    styleRoomButton(m_secondSightBtn, QColor(22, 93, 255), QColor(232, 243, 255), QColor(22, 93, 255), 4.5);
    auto* secondLayout = new QVBoxLayout(m_secondSightVideoView);
    secondLayout->addWidget(m_secondSightLabel, 0, Qt::AlignHCenter);
    secondLayout->addWidget(m_qrImage, 0, Qt::AlignHCenter);
    secondLayout->addWidget(m_secondSightBtn, 0, Qt::AlignHCenter);

    m_handBtn->setTitle(QStringLiteral("举手"));
    styleRoomButton(m_handBtn, QColor(29, 33, 41), std::nullopt, QColor(232, 231, 237), 15);
    m_handCancelBtn->setTitle(QStringLiteral("取消举手"));
    styleRoomButton(m_handCancelBtn, QColor(22, 93, 255), std::nullopt, QColor(22, 93, 255), 15);
    // The holders are built after the buttons are styled; the layout below adds the holders, never
    // the bare buttons.
    m_handView = holder(QStringLiteral("handView"), m_handBtn, this);
    m_handCancelView = holder(QStringLiteral("handCancelView"), m_handCancelBtn, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_myVideoView, 0, Qt::AlignHCenter);
    layout->addWidget(m_secondSightVideoView);
    layout->addWidget(m_view2Sub, 0, Qt::AlignHCenter);
    layout->addWidget(m_greenView, 0, Qt::AlignHCenter);
    layout->addWidget(m_redView, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(m_handView);
    layout->addWidget(m_handCancelView);
    render(RoomViewState{});
}

// Every call sets the pixmap again even when the code has not changed; a null qrImage yields a
// null pixmap and clears the label.
void RoomSideView::render(const RoomViewState& state)
{
    m_myVideoView->setVisible(state.previewShown);
    m_secondSightVideoView->setVisible(state.secondAreaShown);
    m_qrImage->setPixmap(QPixmap::fromImage(state.qrImage));
    m_view2Sub->setVisible(state.secondConnectedShown);
    m_greenView->setVisible(state.greenShown);
    m_redView->setVisible(state.redShown);
    m_handView->setVisible(state.handShown);
    m_handCancelView->setVisible(state.handCancelShown);
}

}  // namespace velmora
