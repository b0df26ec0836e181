#include "MediaRoomHost.h"

#include "PrivateFile.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>

namespace velmora::standin {
namespace {

// Twelve hours in seconds (43200), added to the current epoch seconds to give each token's expiry.
constexpr qint64 kTokenLifetimeSeconds = 12 * 3600;

QString randomSecret()
{
    // 24 bytes filled as six 32-bit words from the system generator, so the secret is 48 hex
    // characters.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace

MediaRoomHost::MediaRoomHost(QJsonObject base, QString stateDir) : m_base(std::move(base)), m_stateDir(std::move(stateDir))
{
    // Only keys the scenario left out get a default; a given value, even one of another type, is
    // kept as it is.
    const auto fill = [this](const char* key, const QJsonValue& value) {
        if (!m_base.contains(QLatin1String(key)))
            m_base.insert(QLatin1String(key), value);
    };
    fill("channelId", QStringLiteral("exam-room-1"));
    fill("user_id", QStringLiteral("1001"));
    fill("secondId", QStringLiteral("1001_2"));
    fill("roomId", QStringLiteral("room-7"));
    fill("trtc_sdkappid", 1400000001);
    m_secret = randomSecret();
    m_janus = std::make_unique<tools::LocalJanus>(
        tools::LocalJanus::Options{QStringLiteral("127.0.0.2"), 8188, {roomId()}, m_secret});
}

QString MediaRoomHost::roomId() const
{
    return m_base.value(QStringLiteral("channelId")).toString();
}

bool MediaRoomHost::start(QString* error)
{
    if (!m_janus->start()) {
        if (error)
            *error = QStringLiteral("the media gateway did not start on 127.0.0.2:8188 (run the stand-in through "
                                    "scripts/in-media-netns as root)");
        return false;
    }
    // The invigilator tool signs its own tokens with the secret kept here.
    const QString secretPath = QDir(m_stateDir).filePath(QStringLiteral("janus-token-secret"));
    // With no state folder the secret is not written anywhere and start still succeeds.
    if (!m_stateDir.isEmpty() && !tools::writePrivateFile(secretPath, m_secret.toLatin1())) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(secretPath);
        return false;
    }
    return true;
}

QJsonObject MediaRoomHost::credentials() const
{
    QJsonObject data = m_base;
    data.insert(QStringLiteral("trtc_sign"), m_janus->token(QDateTime::currentSecsSinceEpoch() + kTokenLifetimeSeconds));
    return data;
}

}  // namespace velmora::standin
