#pragma once

#include <QDateTime>
#include <QImage>
#include <QJsonValue>
#include <QPixmap>
#include <QVariantMap>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// Class operations used everywhere. The logic lives in small classes (server clock, query signer,
// toaster, ...); this keeps the call shape callers know.
class UtilTools {
public:
    using TimeCallback = std::function<void(const QString& t)>;

    // --- signed query and server clock ---
    // Full signed URL: gateway base + path + query in descending key order + "&sign=".
    static QString formatUrl(const QString& path, const QMap<QString, QString>& args);
    // Short form "<base><path>?t=<t>&sign=<md5(salt + t)>".
    static QString formatShortUrl(const QString& path, const QString& t);
    // Percent-encodes what may not stand in a URL, keeping its delimiters.
    static QString escapeUrl(const QString& url);
    static QString md5(const QString& text);
    static QString hmac(const QString& text, const QString& key);

    static void getTimestamp(TimeCallback callback, QObject* view = nullptr);
    static void getServerTime(TimeCallback callback, QObject* view = nullptr);
    static void getTimestampLogin(TimeCallback callback, QObject* view = nullptr);
    static void settingInitTimeValue(qint64 serverMillis);
    static void updateLocalTime(TimeCallback callback);
    static bool checkTimeWucha();
    static qint64 getNowTimeTimestamp();
    static qint64 uptime();
    static double dateOfNow();
    static bool timeIsExpire();
    static double pleaseInsertStarTime(const QDateTime& start, const QDateTime& end);
    static QDateTime dateFromLongLong(qint64 millis);
    static qint64 longLongFromDate(const QDateTime& date);
    static std::optional<QDateTime> dateFromString(const QString& text);
    static bool tokenIsExpire() { return false; }

    // --- reports to the platform (fire and forget) ---
    static void settingEventMessage(const QString& event, const QString& examId, const QString& type,
                                    const QString& eventType, const QString& remark1, const QString& remark2);
    static void log4j(const QString& examType, const QString& behavior, const QString& status, const QString& desc,
                      QObject* view = nullptr);
    static void sendEventMessage(const QString& from, const QString& to, const QString& roomId, const QString& fromId,
                                 const QString& eventType, const QString& fromName, const QString& remark);
    static void sendPeerEventMessage(const QString& from, const QString& to, const QString& roomId,
                                     const QString& fromId, const QString& eventType, const QString& fromName,
                                     const QString& remark, const QString& key);
    static QString getValueByType(const QString& key);

    // --- toasts ---
    static void showOnlyText(const QString& text, QObject* view = nullptr);
    static void show(const QString& text, const QString& icon, QObject* view = nullptr);

    // The gateway's answer to code 10408: nothing.
    static void relogin(QObject* viewController);

    // --- images, countdown and time texts, text measuring, JSON, message ids ---
    // QR code of the text (level H), scaled to `imageSize` points without smoothing; the logo size is
    // not used. A null image when the text cannot be encoded.
    static QImage qrImageForString(const QString& text, double imageSize, double logoImageSize = 0);
    static QPixmap imageFromCGImageRef(const QImage& bitmap);
    static QImage createNonInterpolatedNSImageFormCIImage(const QImage& image, double size, double waterImageSize = 0);
    // Stream watermark with dict["title"] in white over the faint background.
    static QImage shuiyin(const QVariantMap& dict);
    // Countdown parts of a span in milliseconds, two digits at least.
    static QString getDayByChazhi(qint64 millis);
    static QString getHourByChazhi(qint64 millis);
    static QString getMinuteByChazhi(qint64 millis);
    static QString getSecondByChazhi(qint64 millis);
    // "yyyy年MM月dd日 HH:mm:ss", local time.
    static QString getCurrentTimes();
    static double widthWithAutomic(double height, double fontSize, const QString& str);
    static double HeightWithAutomic(double width, double fontSize, const QString& str);
    static QString dictionaryToJson(const QJsonValue& object);
    static std::optional<QJsonValue> jsonToDictionary(const QString& text);
    static QString arrayToJSONString(const QJsonValue& object);
    // A new upper-case UUID; the id is also written to the console.
    static QString generate_UUID();
    static void showHint(const QString& text, double yOffset);
    static bool systemVersion11();
    static QString getVideoPath(const QString& name, const QString& ext);
    // Everything on screen across the whole desktop; null when it cannot be captured. Main thread.
    static QImage jieping();

    // --- environment probes (synchronous; they read files and the screen list, run nothing) ---
    // Whether any online display (ten at most) is not built in. Main thread.
    static bool checkExistDisplay();
    // Whether the machine looks like a virtual machine. Any thread.
    static bool checkExistVirtual();
    // Whether screen capture is permitted without asking: always on X11.
    static bool isHasScreenAuth();
    // Whether the volume of the Documents folder has fewer than 525336576 bytes free; unreadable
    // figures count as enough. Any thread.
    static bool checkLowFreeSpace();
};

}  // namespace velmora
