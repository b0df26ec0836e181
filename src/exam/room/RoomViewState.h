#pragma once

#include <QImage>

namespace velmora {

// What the room's views show; the widgets draw it and nothing else. Flags name the views of the
// exam page's side column, the pairing overlay and the two panels.
struct RoomViewState {
    bool previewShown = false;          // the local camera preview
    bool secondAreaShown = false;       // second-camera area with its QR code, button and label
    bool secondConnectedShown = false;  // the second camera's "connected" view
    bool greenShown = false;            // second camera connected mark
    bool redShown = false;              // second camera not connected mark
    QImage qrImage;                     // the newest pairing code
    bool fourViewShown = false;         // overlay over the exam page while the pairing panel is up
    bool handShown = false;             // raise-hand button
    bool handCancelShown = false;       // withdraw button
    bool linkPanelOpen = false;         // link-mic panel
    bool linkVideoOff = false;          // the link-mic panel's video-off picture
    bool pairingPanelOpen = false;      // pairing panel
    bool pairingCloseShown = true;      // its close button
    int pairingPanelOpenings = 0;       // each opening gets a new page
};

}  // namespace velmora
