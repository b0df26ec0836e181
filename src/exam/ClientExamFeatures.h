#pragma once

#include "exam/ExamFeatures.h"
#include "models/RTMModel.h"

#include <functional>
#include <memory>

namespace velmora {

namespace platform {
class RtcEngine;
}

// The exam page's features in the client: the audio/video room on the platform's room client and
// the proctoring captures.
class ClientExamFeatures final : public ExamFeatureFactory {
public:
    using EngineFactory = std::function<std::unique_ptr<platform::RtcEngine>()>;
    using MessagingLogin = std::function<std::shared_ptr<RTMModel>()>;

    ClientExamFeatures(EngineFactory engines, MessagingLogin messaging);

    std::unique_ptr<ExamRoom> createRoom(const ExamPageContext& context) override;
    std::unique_ptr<ProctoringCaptures> createCaptures(const ExamPageContext& context) override;

private:
    EngineFactory m_engines;
    MessagingLogin m_messaging;
};

}  // namespace velmora
