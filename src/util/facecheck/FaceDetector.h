#pragma once

#include <QImage>
#include <QList>
#include <QRect>

namespace velmora {

// One face found in a picture, and which of its features were found.
struct FaceFeature {
    QRect bounds;
    bool hasLeftEyePosition = false;
    bool hasRightEyePosition = false;
    bool hasMouthPosition = false;
};

// Finds the faces in a picture. One instance is used by one thread at a time.
class FaceDetector {
public:
    virtual ~FaceDetector() = default;
    virtual QList<FaceFeature> featuresInImage(const QImage& image) = 0;
    // Whether it can find faces at all (its models loaded).
    virtual bool isReady() const { return true; }
};

}  // namespace velmora
