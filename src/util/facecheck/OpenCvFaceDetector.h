#pragma once

#include "util/facecheck/FaceDetector.h"

#include <QString>

#include <memory>

namespace velmora {

// Faces with OpenCV's cascades (Debian's opencv-data): a frontal-face cascade on a reduced grey
// frame, then within each face an eye cascade in the upper part, backed by a test for the fine
// horizontal structure that open eyes and a mouth show and a covered face does not.
// One instance per thread at a time.
class OpenCvFaceDetector final : public FaceDetector {
public:
    static constexpr const char* kCascadeFolder = "/usr/share/opencv4/haarcascades";

    explicit OpenCvFaceDetector(const QString& cascadeFolder = QString::fromLatin1(kCascadeFolder));
    ~OpenCvFaceDetector() override;
    OpenCvFaceDetector(const OpenCvFaceDetector&) = delete;
    OpenCvFaceDetector& operator=(const OpenCvFaceDetector&) = delete;

    // Whether both cascades loaded; without them every picture shows no face.
    bool isReady() const override;
    QList<FaceFeature> featuresInImage(const QImage& image) override;

private:
    struct Cascades;
    std::unique_ptr<Cascades> m_cascades;
};

}  // namespace velmora
