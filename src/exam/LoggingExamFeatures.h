#pragma once

#include "exam/ExamFeatures.h"

namespace velmora {

// Features for a client built without the audio/video room and the captures: each start is logged
// and nothing more happens, so the exam itself runs.
class LoggingExamFeatures final : public ExamFeatureFactory {
public:
    std::unique_ptr<ExamRoom> createRoom(const ExamPageContext& context) override;
    std::unique_ptr<ProctoringCaptures> createCaptures(const ExamPageContext& context) override;
};

}  // namespace velmora
