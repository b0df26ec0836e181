#pragma once

#include "exam/ExamFeatures.h"

namespace velmora {

// Exam-page features for tests of the exam itself: each start is logged and nothing more happens,
// so no room client or capture runs.
class FakeExamFeatures final : public ExamFeatureFactory {
public:
    std::unique_ptr<ExamRoom> createRoom(const ExamPageContext& context) override;
    std::unique_ptr<ProctoringCaptures> createCaptures(const ExamPageContext& context) override;
};

}  // namespace velmora
