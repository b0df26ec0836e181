#include "network/uploads/CaptureUploads.h"

#include "network/clock/ServerClock.h"
#include "network/signing/QuerySigner.h"
#include "network/storage/ObjectStorage.h"
#include "network/uploads/ScreenshotHttpClient.h"
#include "runtime/Executor.h"
#include "runtime/JsonRead.h"
#include "runtime/Scheduler.h"
#include "support/SystemCacheTools.h"
#include "support/logging/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace velmora {

namespace {

const QString kType = QStringLiteral("type");
const QString kStatus = QStringLiteral("status");
const QString kTime = QStringLiteral("time");

// The reply's code, so 200 and "200" both count: a number only when whole and in range, a text by
// its leading digits.
qint64 replyCode(const QJsonValue& code)
{
    if (code.isDouble())
        return json::integer(code).value_or(0);
    const QString text = code.isString() ? code.toString().trimmed() : QString();
    qsizetype digits = 0;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
        ++digits;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    return text.left(digits).toLongLong();
}

std::optional<QString> storedKey(const QVariant& result)
{
    if (!result.canConvert<storage::PutObjectResult>())
        return std::nullopt;
    const QString key = result.value<storage::PutObjectResult>().key;
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

// The oldest picture to object storage; a picture without bytes is dropped.
void uploadOldest(VideoArray& queue)
{
    const std::shared_ptr<ImageModel> oldest = queue.front();
    if (!oldest || oldest->imgData.isNull())
        return;
    NotificationCenter::defaultCenter().post(QStringLiteral("cos_uploadByFile"), oldest->imgData,
                                             uploadUserInfo(*oldest));
}

}  // namespace

QVariantMap uploadUserInfo(const ImageModel& picture)
{
    return {{QStringLiteral("cosType"), picture.type == QLatin1String("0") ? QStringLiteral("screeshot")
                                                                           : QStringLiteral("aiface")},
            {kType, picture.type},
            {kStatus, picture.status},
            {kTime, picture.time}};
}

CaptureUploads::CaptureUploads(std::unique_ptr<GatewayBackend> reportClient, QObject* parent)
    : QObject(parent),
      m_queue(VideoArray::initWithCapacity(kCapacity)),
      m_reportClient(reportClient ? std::move(reportClient) : std::make_unique<ScreenshotHttpClient>())
{
    // Results arrive on the storage client's thread; their handling is short and lands on ours.
    m_results = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("imgupload_validateResult"), [this](const Notification& note) { uploadFinished(note); }, this);
}

CaptureUploads::~CaptureUploads()
{
    m_pump.cancel();
}

void CaptureUploads::addPicture(std::shared_ptr<ImageModel> picture)
{
    m_queue->addObject(std::move(picture));
}

void CaptureUploads::startPump()
{
    if (m_pump.isActive())
        return;
    // The queue outlives this object inside the background step.
    m_pump = Scheduler::shared().every(kPumpInterval, this, [queue = m_queue] {
        Executor::shared().background([queue] { uploadOldest(*queue); });
    });
}

void CaptureUploads::pumpOnce()
{
    uploadOldest(*m_queue);
}

void CaptureUploads::uploadFinished(const Notification& note)
{
    const QVariantMap& info = note.userInfo;
    if (info.value(QStringLiteral("cosType")).toString() == QLatin1String("face"))
        return;
    Report report{info.value(kType).toString(), info.value(kStatus).toString(), QString(),
                  info.value(kTime).toString(), SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("roomId"))};
    const std::optional<QString> key = storedKey(note.object);
    if (!key) {
        if (m_queue->getSize() >= kRequeueLimit)
            return;
        auto picture = ImageModel::modelWithDict();
        picture->imgData = info.value(QStringLiteral("imgData")).toByteArray();
        picture->type = report.type;
        picture->status = report.status;
        picture->time = report.time;
        addPicture(std::move(picture));
        return;
    }
    report.key = *key;
    sendReport(report, 1);
}

void CaptureUploads::sendReport(const Report& report, int attempt)
{
    QPointer<CaptureUploads> self(this);
    ServerClock::shared().getTimestamp([self, report, attempt](const QString& t) {
        if (!self)
            return;
        const QString url = QuerySigner::current().formatUrl(QString::fromLatin1(kReportPath), {{QStringLiteral("t"), t}});
        QJsonObject body{{QStringLiteral("data"),
                          QJsonArray{QJsonObject{{kType, report.type},
                                                 {kStatus, report.status},
                                                 {QStringLiteral("url"), report.key},
                                                 {QStringLiteral("timeStamp"), report.time}}}}};
        if (report.roomId.isValid() && !report.roomId.isNull())
            body.insert(QStringLiteral("roomId"), QJsonValue::fromVariant(report.roomId));
        const QString token = SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("logintoken")).toString();
        const GatewayBackend::Headers headers{{"Content-Type", "application/json;charset=UTF-8"},
                                              {"logintoken", token.toUtf8()},
                                              {"clienttype", "mac"}};
        self->m_reportClient->send(
            HttpMethod::Post, url, headers, QJsonDocument(body).toJson(QJsonDocument::Compact),
            [report](const QByteArray& replyBody) {
                const QJsonObject reply = QJsonDocument::fromJson(replyBody).object();
                if (replyCode(reply.value(QStringLiteral("code"))) == 200 && report.type == QLatin1String("1")
                    && report.status == QLatin1String("2"))
                    NotificationCenter::defaultCenter().post(QStringLiteral("send_ban_message_to_rtm"));
            },
            [self, report, attempt](const NetError& error) {
                if (self)
                    self->reportFailed(report, attempt, error.message);
            });
    });
}

void CaptureUploads::reportFailed(const Report& report, int attempt, const QString& error)
{
    VLOG_ERROR(QStringLiteral("error === %1").arg(error));
    if (attempt >= kReportAttempts) {
        VLOG_WARN(QStringLiteral("capture report of %1 given up after %2 attempts").arg(report.key).arg(attempt));
        return;
    }
    const Duration delay = kFirstReportRetry * (1 << (attempt - 1));
    Scheduler::shared().after(delay, this, [this, report, attempt] { sendReport(report, attempt + 1); });
}

}  // namespace velmora
