/*
 * Stands in for a FaceDetector in tests. Every picture is answered with the faces last given to
 * setFaces. A mutex guards those faces, so a test can change them while another thread queries.
 * The calls field counts queries, and ready sets what isReady reports.
 */
#pragma once

#include "util/facecheck/FaceDetector.h"

#include <atomic>
#include <mutex>

namespace velmora {

// Answers every picture with the faces set by the test.
class FakeFaceDetector final : public FaceDetector {
public:
    QList<FaceFeature> featuresInImage(const QImage&) override
    {
        ++calls;
        std::lock_guard lock(m_mutex);
        return m_faces;
    }
    void setFaces(QList<FaceFeature> faces)
    {
        std::lock_guard lock(m_mutex);
        m_faces = std::move(faces);
    }
    bool isReady() const override { return ready; }
    std::atomic<int> calls{0};
    bool ready = true;

private:
    std::mutex m_mutex;
    QList<FaceFeature> m_faces;
};

}  // namespace velmora
