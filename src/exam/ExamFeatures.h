#pragma once

#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"
#include "models/RTMModel.h"
#include "models/TRTCModel.h"

#include <QImage>

#include <functional>
#include <memory>

class QWidget;

namespace velmora {

// What the exam page hands the features it starts. The page outlives its features; they put their
// views only into the widgets given here.
struct ExamPageContext {
    std::shared_ptr<ExamBaseModel> exam;
    std::shared_ptr<ExamBasePapersModel> paper;
    std::shared_ptr<TRTCModel> room;  // filled by the room when it fetches its credentials
    QWidget* page = nullptr;          // the exam page itself (sheets, overlays)
    QWidget* sideArea = nullptr;      // column beside the exam web page for the room's views
    // The messaging login as it is now (help requests name the examinee by it); may answer null.
    std::function<std::shared_ptr<RTMModel>()> messaging;
};

// The newest local camera frame, for the face-presence checks. Empty when there is none, or when
// the newest is more than a second old.
class LocalFrameSource {
public:
    virtual ~LocalFrameSource() = default;
    virtual QImage newestFrame() const = 0;
};

// The audio/video room of the exam page: credentials, publishing, link-mic, second camera, raise
// hand. The page calls these at the points of its load order.
class ExamRoom {
public:
    virtual ~ExamRoom() = default;
    // Fetch the room credentials and enter the room.
    virtual void initTrtc() = 0;
    // Fetch the second camera's pairing code.
    virtual void initData() = 0;
    // Open the pairing panel.
    virtual void showFourView() = 0;
    // The second camera has joined (the page skips the delayed pairing-code fetch then).
    virtual bool secondCameraJoined() const = 0;
    // Leave the room and end the engine; nothing of the room runs afterwards.
    virtual void reJoinRTC() = 0;
    // Frames of the local camera for the captures, as published while the room publishes and from
    // the camera itself whenever it does not; null when the room publishes no camera.
    virtual LocalFrameSource* localFrames() = 0;
};

// The proctoring captures of the exam page: face-presence checks, screenshots and their uploads.
class ProctoringCaptures {
public:
    virtual ~ProctoringCaptures() = default;
    // The 1 s upload pump.
    virtual void startUploadPump() = 0;
    // The 0.3 s face-presence check on the newest local frame.
    virtual void startFaceChecks(LocalFrameSource* frames) = 0;
    // The 60 s screenshot timer.
    virtual void startScreenshots() = 0;
};

// Made by the composition root; the exam page asks it for its features when it loads.
class ExamFeatureFactory {
public:
    virtual ~ExamFeatureFactory() = default;
    virtual std::unique_ptr<ExamRoom> createRoom(const ExamPageContext& context) = 0;
    virtual std::unique_ptr<ProctoringCaptures> createCaptures(const ExamPageContext& context) = 0;
};

}  // namespace velmora
