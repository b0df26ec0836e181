#include "util/facecheck/FaceCheckRules.h"

namespace velmora {

bool isBadFaceCheck(const QList<FaceFeature>& faces)
{
    if (faces.isEmpty())
        return true;
    if (faces.size() == 1) {
        const FaceFeature& face = faces.first();
        return !face.hasLeftEyePosition && !face.hasRightEyePosition && !face.hasMouthPosition;
    }
    int complete = 0;
    for (const FaceFeature& face : faces) {
        if ((face.hasLeftEyePosition || face.hasRightEyePosition) && face.hasMouthPosition && ++complete == 2)
            return true;
    }
    return false;
}

FaceCheckWindow::Outcome FaceCheckWindow::record(bool bad)
{
    if (bad)
        ++m_aichecknum;
    ++m_maxnum;
    // The suspect test first: a 15th bad check on the window's last check is still a suspect.
    if (m_aichecknum >= kSuspectBad) {
        m_aichecknum = m_maxnum = 0;
        return Outcome::Suspect;
    }
    if (m_maxnum >= kWindowChecks) {
        m_aichecknum = m_maxnum = 0;
        return Outcome::Clear;
    }
    return Outcome::Counting;
}

}  // namespace velmora
