#pragma once

#include "util/facecheck/FaceDetector.h"

#include <QtGlobal>

namespace velmora {

// Whether one check's faces make it a bad check: no face; a single face without either eye and
// without a mouth; or at least two complete faces (an eye and a mouth each).
bool isBadFaceCheck(const QList<FaceFeature>& faces);

// Counts checks in windows. A window ends with a suspect verdict once 15 of its checks were bad,
// otherwise after its 22nd check.
class FaceCheckWindow {
public:
    enum class Outcome { Counting, Clear, Suspect };

    static constexpr qint64 kSuspectBad = 15;
    static constexpr qint64 kWindowChecks = 22;

    Outcome record(bool bad);
    qint64 badChecks() const { return m_aichecknum; }
    qint64 checks() const { return m_maxnum; }

private:
    qint64 m_aichecknum = 0;
    qint64 m_maxnum = 0;
};

}  // namespace velmora
