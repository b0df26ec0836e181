#include "util/WatermarkImage.h"

#include "util/TextMeasure.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace velmora {

namespace {
constexpr double kFontPoints = 16;
constexpr double kBackgroundOpacity = 0.2;
constexpr int kTextFlags = Qt::AlignLeft | Qt::TextWrapAnywhere;
}  // namespace

QString WatermarkImage::paperKind(const QString& paperType)
{
    return paperType == QLatin1String("0") ? QStringLiteral("第一视角  正式考试") : QStringLiteral("第一视角  模拟考试");
}

QString WatermarkImage::title(const QString& paperType, bool withExamText, const QString& examText, const QString& time)
{
    const QString kind = paperKind(paperType);
    if (withExamText)
        return QStringLiteral("%1\n%2\n%3").arg(kind, examText, time);
    return QStringLiteral("%1\n%2").arg(kind, time);
}

QRectF WatermarkImage::titleRect(const QString& title, int canvasHeight)
{
    const QFontMetricsF metrics(TextMeasure::systemFont(kFontPoints));
    const QSizeF size = title.isEmpty()
        ? QSizeF(0, 0)
        : metrics.boundingRect(QRectF(0, 0, kTextBoxWidth, kTextBoxHeight), kTextFlags, title).size();
    // The offset is measured from the bottom edge upwards: (85 - h) / 2 + 10.
    const double bottomUp = (kTextBoxHeight - size.height()) / 2 + 10;
    // A font with tall lines (Noto Sans CJK, say) makes three lines taller than that offset allows:
    // the first line would start above the canvas and be cut off, so the text then starts at its top.
    const double top = std::max(0.0, canvasHeight - bottomUp - size.height());
    return QRectF(0, top, size.width(), size.height());
}

QImage WatermarkImage::render(const QString& title, const QImage& background)
{
    const QSize canvasSize = background.isNull() ? QSize(kTextBoxWidth, kTextBoxHeight) : background.size();
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (!background.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(kBackgroundOpacity);
        painter.drawImage(QPointF(0, 0), background);
        painter.setOpacity(1.0);
    }
    painter.setFont(TextMeasure::systemFont(kFontPoints));
    painter.setPen(Qt::white);
    painter.drawText(titleRect(title, canvasSize.height()), kTextFlags, title);
    painter.end();
    return canvas;
}

}  // namespace velmora
