/*
 * Declares the side column; its accessors hand out inner widgets so the owner can wire the three
 * buttons and feed the preview, while everything visible comes in through render.
 */
#pragma once

#include "exam/room/RoomViewState.h"

#include <QWidget>

class QLabel;

namespace velmora {

class ThreeStateButton;
class SurfaceVideoView;

// The room's column beside the exam page: the local preview, the second-camera area with its
// pairing code and marks, and the raise-hand and withdraw buttons.
class RoomSideView : public QWidget {
    Q_OBJECT
public:
    explicit RoomSideView(QWidget* parent = nullptr);

    // Draws only the side column's flags and the code image; the panel and overlay flags in the
    // state are ignored here.
    void render(const RoomViewState& state);

    SurfaceVideoView* myVideoView() const { return m_myVideoView; }
    QLabel* qrImage() const { return m_qrImage; }
    ThreeStateButton* secondSightBtn() const { return m_secondSightBtn; }
    ThreeStateButton* handBtn() const { return m_handBtn; }
    ThreeStateButton* handCancelBtn() const { return m_handCancelBtn; }
    // The holders, not the buttons, carry the visibility that render sets.
    QWidget* handView() const { return m_handView; }
    QWidget* handCancelView() const { return m_handCancelView; }
    QWidget* secondSightVideoView() const { return m_secondSightVideoView; }
    QWidget* view2Sub() const { return m_view2Sub; }
    QWidget* greenView() const { return m_greenView; }
    QWidget* redView() const { return m_redView; }

private:
    SurfaceVideoView* m_myVideoView;
    QWidget* m_secondSightVideoView;
    QLabel* m_qrImage;
    ThreeStateButton* m_secondSightBtn;
    QLabel* m_secondSightLabel;
    QWidget* m_view2Sub;
    QWidget* m_greenView;
    QWidget* m_redView;
    QWidget* m_handView;
    ThreeStateButton* m_handBtn;
    QWidget* m_handCancelView;
    ThreeStateButton* m_handCancelBtn;
};

}  // namespace velmora
