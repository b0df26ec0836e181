/*
 * Binds a RoomController to widgets: the side column in the context's side area, a grey overlay
 * over the page, a pairing panel and a link-mic panel. Each viewStateChanged re-runs render, which
 * redraws all of them from the controller's state and creates the panels on first need. Parts
 * whose host widget, sideArea or page, is null are skipped. The destructor deletes the widgets
 * itself, since their parents belong to the page and would otherwise outlive the room.
 */
#include "exam/room/VideoRoom.h"

#include "exam/room/QrViewController.h"
#include "exam/room/RaiseHandViewController.h"
#include "exam/room/RoomSideView.h"
#include "models/ExamBaseInfoModel.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/SurfaceVideoView.h"
#include "widgets/VideoFrameView.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace velmora {

// A layout is made for the side area if it has none. The refresh button calls initData, which does
// nothing after reJoinRTC, while a second camera is joined, or when second monitoring is not "1".
VideoRoom::VideoRoom(const ExamPageContext& context, RoomController::EngineFactory engineFactory)
    : m_context(context), m_controller(context, std::move(engineFactory))
{
    if (m_context.sideArea) {
        m_side = new RoomSideView(m_context.sideArea);
        if (!m_context.sideArea->layout())
            new QVBoxLayout(m_context.sideArea);
        m_context.sideArea->layout()->addWidget(m_side);
        connect(m_side->handBtn(), &ThreeStateButton::clicked, &m_controller, &RoomController::handClick);
        connect(m_side->handCancelBtn(), &ThreeStateButton::clicked, &m_controller, &RoomController::handCancelClick);
        // The button beside the code fetches a new one, like the panel's refresh.
        connect(m_side->secondSightBtn(), &ThreeStateButton::clicked, &m_controller, &RoomController::initData);
        connect(&m_controller, &RoomController::localPreviewFrame, m_side->myVideoView(), &SurfaceVideoView::showFrame);
        connect(&m_controller, &RoomController::localPreviewStopped, m_side->myVideoView(), &SurfaceVideoView::clear);
    }
    // The overlay starts hidden; its grey has alpha 204 of 255. m_myQrImage receives the pairing
    // code in renderPairingPanel.
    if (m_context.page) {
        m_fourView = new QWidget(m_context.page);
        m_fourView->setObjectName(QStringLiteral("fourView"));
        m_fourView->setAttribute(Qt::WA_StyledBackground);
        m_fourView->setStyleSheet(QStringLiteral("#fourView { background: rgba(128, 128, 128, 204); }"));
        m_myQrImage = new QLabel(m_fourView);
        m_myQrImage->setObjectName(QStringLiteral("myQrImage"));
        m_fourView->hide();
    }
    connect(&m_controller, &RoomController::viewStateChanged, this, &VideoRoom::render);
    // Link-mic frames reach only an open link panel; before it opens or after it closes they are
    // dropped.
    connect(&m_controller, &RoomController::linkVideoFrame, this, [this](const QImage& frame) {
        if (m_raiseHandWindow)
            m_raiseHandWindow->mainView()->showFrame(frame);
    });
    // The first render makes the views match what the controller set up, such as the preview shown
    // when first monitoring is "1".
    render();
}

VideoRoom::~VideoRoom()
{
    delete m_linkPanel.data();
    delete m_pairingPanel.data();
    delete m_fourView.data();
    delete m_side.data();
}

LocalFrameSource* VideoRoom::localFrames()
{
    return m_controller.localFrames();
}

void VideoRoom::render()
{
    const RoomViewState& state = m_controller.viewState();
    if (m_side)
        m_side->render(state);
    if (m_fourView) {
        // Resized to the page on every render, so the overlay still covers it after the page
        // changes size; raise keeps it above the page's other children.
        m_fourView->setGeometry(m_context.page->rect());
        m_fourView->setVisible(state.fourViewShown);
        if (state.fourViewShown)
            m_fourView->raise();
    }
    renderPairingPanel(state);
    renderLinkPanel(state);
}

// Tool windows parented to the page follow its window; only floating panels, the pairing one, stay
// on top.
QWidget* VideoRoom::makePanel(QSize size, bool floating)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (floating)
        flags |= Qt::WindowStaysOnTopHint;
    auto* panel = new QWidget(m_context.page, flags);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("background: white;"));
    panel->setFixedSize(size);
    return panel;
}

// Centres on the page's top-level window: a window at (0, 0) sized 1200×800 has centre (599, 399),
// so a 600×420 panel moves to (299, 189). Without a window the panel stays where it is.
void VideoRoom::centre(QWidget* panel) const
{
    const QWidget* anchor = m_context.page ? m_context.page->window() : nullptr;
    if (!anchor)
        return;
    const QRect frame = anchor->geometry();
    panel->move(frame.center() - QPoint(panel->width() / 2, panel->height() / 2));
}

// Closing only hides the panel and keeps it. A new pairingPanelOpenings count, or no page yet,
// builds a fresh QrViewController. A null code leaves the page's last one but clears the overlay's
// label. Centring, showing and activating happen only when the panel is hidden, so later renders
// neither move nor refocus it.
void VideoRoom::renderPairingPanel(const RoomViewState& state)
{
    if (!state.pairingPanelOpen) {
        if (m_pairingPanel)
            m_pairingPanel->hide();
        return;
    }
    if (!m_pairingPanel)
        m_pairingPanel = makePanel(QSize(600, 420), true);
    if (state.pairingPanelOpenings != m_pairingOpenings || !m_qrWindow) {
        // Each opening shows a new page.
        m_pairingOpenings = state.pairingPanelOpenings;
        delete m_qrWindow.data();
        m_qrWindow = new QrViewController(m_pairingPanel);
        m_qrWindow->setGeometry(0, 0, 600, 420);
        m_qrWindow->show();
    }
    if (state.pairingCloseShown)
        m_qrWindow->showCloseBtn();
    else
        m_qrWindow->hideCloseBtn();
    if (!state.qrImage.isNull())
        m_qrWindow->showBack(state.qrImage);
    if (m_myQrImage)
        m_myQrImage->setPixmap(QPixmap::fromImage(state.qrImage));
    if (!m_pairingPanel->isVisible()) {
        centre(m_pairingPanel);
        m_pairingPanel->show();
        m_pairingPanel->raise();
        m_pairingPanel->activateWindow();
    }
}

void VideoRoom::renderLinkPanel(const RoomViewState& state)
{
    if (!state.linkPanelOpen) {
        if (m_linkPanel) {
            // Each link gets a panel of its own, so none opens on an earlier link's last picture.
            // Deleted later: the hang-up may come from this panel's own button.
            m_linkPanel->hide();
            m_linkPanel->deleteLater();
            m_linkPanel = nullptr;
            // The view is a child of the panel and goes with it; clearing the pointer stops the
            // frame handler from using it.
            m_raiseHandWindow = nullptr;
        }
        return;
    }
    if (!m_linkPanel) {
        m_linkPanel = makePanel(QSize(600, 380), false);
        m_raiseHandWindow = new RaiseHandViewController(m_linkPanel);
        m_raiseHandWindow->setGeometry(0, 0, 600, 350);
    }
    if (state.linkVideoOff)
        m_raiseHandWindow->showBack();
    else
        m_raiseHandWindow->hideBack();
    // Unlike the pairing panel, this one is raised without being activated.
    if (!m_linkPanel->isVisible()) {
        centre(m_linkPanel);
        m_linkPanel->show();
        m_linkPanel->raise();
    }
}

}  // namespace velmora
