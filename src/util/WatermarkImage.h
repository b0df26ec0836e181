#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace velmora {

// The picture laid over the outgoing camera stream: the faint "shuiyin" background with the
// paper kind, optional exam text and the local time in white.
class WatermarkImage {
public:
    // The box the text is measured in, in points.
    static constexpr int kTextBoxWidth = 240;
    static constexpr int kTextBoxHeight = 85;

    // "第一视角  正式考试" for a formal paper (type "0"), else "第一视角  模拟考试".
    static QString paperKind(const QString& paperType);
    // Kind and time on two lines; with the exam's watermark text enabled, kind, text and time on three.
    static QString title(const QString& paperType, bool withExamText, const QString& examText, const QString& time);

    // Composes the image: the canvas takes the background's size (240 × 85 when there is none),
    // the background is drawn at 20 % opacity and the title in 16-point white, wrapping at
    // characters, left-aligned, 10 points above the vertical centre of the text box.
    static QImage render(const QString& title, const QImage& background);
    // Where the title is drawn on a canvas of the given height.
    static QRectF titleRect(const QString& title, int canvasHeight);
};

}  // namespace velmora
