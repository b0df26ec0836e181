/*
 * Declares the exam page's room, a QObject that meets the ExamRoom interface by forwarding each of
 * its calls straight to the RoomController it owns by value. The panels and windows are held
 * through QPointer, so each getter returns null once Qt has deleted that widget. The private
 * render helpers take a RoomViewState, and makePanel and centre build and place the panels.
 */
#pragma once

#include "exam/ExamFeatures.h"
#include "exam/room/RoomController.h"

#include <QObject>
#include <QPointer>

#include <memory>

// A forward declaration is enough here because the QR image is only held through a QPointer.
class QLabel;

namespace velmora {

class QrViewController;
class RaiseHandViewController;
class RoomSideView;

// The exam page's room: the room logic with its views placed into the page's side column, an
// overlay over the page while the pairing panel is up, and the two panels.
class VideoRoom : public QObject, public ExamRoom {
    Q_OBJECT
public:
    VideoRoom(const ExamPageContext& context, RoomController::EngineFactory engineFactory);
    ~VideoRoom() override;

    void initTrtc() override { m_controller.initTrtc(); }
    void initData() override { m_controller.initData(); }
    void showFourView() override { m_controller.showFourView(); }
    bool secondCameraJoined() const override { return m_controller.secondCameraJoined(); }
    void reJoinRTC() override { m_controller.reJoinRTC(); }
    // Not inline, unlike the other ExamRoom calls, so its body lives with the class's own code.
    LocalFrameSource* localFrames() override;

    // Gives callers mutable access to the controller that every forwarded call reaches.
    RoomController& controller() { return m_controller; }
    RoomSideView* sideView() const { return m_side; }
    QWidget* fourView() const { return m_fourView; }
    QWidget* linkPanel() const { return m_linkPanel; }
    QWidget* pairingPanel() const { return m_pairingPanel; }
    RaiseHandViewController* raiseHandWindow() const { return m_raiseHandWindow; }
    QrViewController* qrWindow() const { return m_qrWindow; }

private:
    void render();
    void renderPairingPanel(const RoomViewState& state);
    void renderLinkPanel(const RoomViewState& state);
    QWidget* makePanel(QSize size, bool floating);
    void centre(QWidget* panel) const;

    ExamPageContext m_context;
    // Held by value, so it lives exactly as long as the room.
    RoomController m_controller;
    // Each QPointer below turns null when its widget is deleted anywhere else, so it never
    // dangles.
    QPointer<RoomSideView> m_side;
    QPointer<QWidget> m_fourView;
    QPointer<QLabel> m_myQrImage;
    QPointer<QWidget> m_linkPanel;
    QPointer<RaiseHandViewController> m_raiseHandWindow;
    QPointer<QWidget> m_pairingPanel;
    QPointer<QrViewController> m_qrWindow;
    int m_pairingOpenings = 0;
};

}  // namespace velmora
