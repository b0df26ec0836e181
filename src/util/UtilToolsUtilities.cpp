// The small image, text and id operations of UtilTools; each forwards to its own class.
#include "util/UtilTools.h"

#include "platform/screencapture/ScreenCapture.h"
#include "runtime/Console.h"
#include "util/CountdownText.h"
#include "util/JsonText.h"
#include "util/QrImage.h"
#include "util/TextMeasure.h"
#include "util/TimeTexts.h"
#include "runtime/UuidSource.h"
#include "util/WatermarkImage.h"

#include <QDir>
#include <QImage>
#include <QJsonValue>
#include <QPixmap>
#include <QStandardPaths>
#include <QSysInfo>

namespace velmora {

namespace {
// The faint background of the stream watermark, shipped with the icons (240 × 85).
const QString kWatermarkBackground = QStringLiteral(":/icons/shuiyin.svg");
}  // namespace

// Builds the QR picture from the text, then scales it so its side is imageSize.
QImage UtilTools::qrImageForString(const QString& text, double imageSize, double logoImageSize)
{
    return createNonInterpolatedNSImageFormCIImage(QrImage::generate(text), imageSize, logoImageSize);
}

QPixmap UtilTools::imageFromCGImageRef(const QImage& bitmap)
{
    return QPixmap::fromImage(bitmap);
}

QImage UtilTools::createNonInterpolatedNSImageFormCIImage(const QImage& image, double size, double)
{
    return QrImage::scaled(image, size);
}

// Only the "title" entry of the map is read, and a missing entry gives an empty title. If the
// background resource does not load, render draws on a bare 240 × 85 canvas instead.
QImage UtilTools::shuiyin(const QVariantMap& dict)
{
    return WatermarkImage::render(dict.value(QStringLiteral("title")).toString(), QImage(kWatermarkBackground));
}

// Each countdown part is taken from the same millisecond difference by CountdownText, then padded
// to two digits.
QString UtilTools::getDayByChazhi(qint64 millis)
{
    return CountdownText::twoDigits(CountdownText::days(millis));
}

QString UtilTools::getHourByChazhi(qint64 millis)
{
    return CountdownText::twoDigits(CountdownText::hours(millis));
}

QString UtilTools::getMinuteByChazhi(qint64 millis)
{
    return CountdownText::twoDigits(CountdownText::minutes(millis));
}

QString UtilTools::getSecondByChazhi(qint64 millis)
{
    return CountdownText::twoDigits(CountdownText::seconds(millis));
}

QString UtilTools::getCurrentTimes()
{
    return TimeTexts::now();
}

double UtilTools::widthWithAutomic(double height, double fontSize, const QString& str)
{
    return TextMeasure::width(height, fontSize, str);
}

double UtilTools::HeightWithAutomic(double width, double fontSize, const QString& str)
{
    return TextMeasure::height(width, fontSize, str);
}

QString UtilTools::dictionaryToJson(const QJsonValue& object)
{
    return JsonText::pretty(object);
}

std::optional<QJsonValue> UtilTools::jsonToDictionary(const QString& text)
{
    return JsonText::parse(text);
}

QString UtilTools::arrayToJSONString(const QJsonValue& object)
{
    return JsonText::singleLine(object);
}

QString UtilTools::generate_UUID()
{
    return UuidSource::nextAnnounced();
}

// Shows nothing; both arguments are ignored.
void UtilTools::showHint(const QString&, double) {}

bool UtilTools::systemVersion11()
{
    // Only the major number counts. For "22.04" the first section is 22, which is above 10, so the
    // result is true. A version with no leading number reads as 0, so the result is false.
    return QSysInfo::productVersion().section(QLatin1Char('.'), 0, 0).toInt() > 10;
}

QString UtilTools::getVideoPath(const QString& name, const QString& ext)
{
    // The file sits in the writable documents folder. For name "exam" and ext "mp4" the result is
    // that folder joined with "exam.mp4".
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(name + QLatin1Char('.') + ext);
}

QImage UtilTools::jieping()
{
    // The desktop picture comes from the process-wide ScreenCapture instance.
    return platform::ScreenCapture::shared().captureDesktop();
}

}  // namespace velmora
