#pragma once

#include <QSizeF>
#include <QString>

namespace velmora {

// Texts that describe a video size.
class MediaInfo {
public:
    // "WxH" of the whole parts of width and height.
    static QString resolutionOfProfile(const QSizeF& size);
    // Always "24".
    static QString fpsOfProfile(const QSizeF& size);
    // "WxH,24fps".
    static QString descriptionProfile(const QSizeF& size);
};

}  // namespace velmora
