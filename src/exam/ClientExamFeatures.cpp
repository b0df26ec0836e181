/*
 * Implements the exam feature factory for the client. Every room is a VideoRoom given the shared
 * engine factory, and captures come from ExamProctoring::create.
 */
#include "exam/ClientExamFeatures.h"

#include "exam/ExamProctoring.h"
#include "exam/room/QrViewController.h"
#include "exam/room/RaiseHandViewController.h"
#include "exam/room/RoomSideView.h"
#include "exam/room/VideoRoom.h"
#include "platform/rtc/RtcEngine.h"

#include <QLabel>

namespace velmora {

ClientExamFeatures::ClientExamFeatures(EngineFactory engines, MessagingLogin messaging)
    : m_engines(std::move(engines)), m_messaging(std::move(messaging))
{
}

std::unique_ptr<ExamRoom> ClientExamFeatures::createRoom(const ExamPageContext& context)
{
    ExamPageContext withLogin = context;
    // A messaging login already present in the context is kept; the stored one is used only when
    // the context has none.
    if (!withLogin.messaging)
        withLogin.messaging = m_messaging;
    return std::make_unique<VideoRoom>(withLogin, m_engines);
}

std::unique_ptr<ProctoringCaptures> ClientExamFeatures::createCaptures(const ExamPageContext&)
{
    return ExamProctoring::create();
}

}  // namespace velmora
