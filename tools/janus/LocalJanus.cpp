/*
 * Runs a private Janus gateway. The constructor fills in the secrets and starts collecting the
 * process's merged output. start writes three configuration files into a temporary folder,
 * launches janus on that folder and polls the WebSocket port until it accepts a connection. stop,
 * which the destructor also calls, terminates the process and then kills it if needed. hmacToken
 * signs tokens with the same secret that writeConfig puts into janus.jcfg.
 */
#include "LocalJanus.h"

#include "PrivateFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

namespace velmora::tools {
namespace {

const QString kLibraries = QStringLiteral("/usr/lib/x86_64-linux-gnu/janus");

// Every library of a folder but the one kept, for the "disable" lists.
QString allBut(const QString& folder, const QString& kept)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files);
    names.removeAll(kept);
    return names.join(QLatin1Char(','));
}

QString randomSecret()
{
    QString secret;
    // 32 characters, each drawn by the system generator from a 36-character alphabet.
    for (int i = 0; i < 32; ++i)
        secret += QChar(QLatin1Char("abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::system()->bounded(36)]));
    return secret;
}

}  // namespace

LocalJanus::LocalJanus(Options options) : m_options(std::move(options))
{
    // An empty token secret is replaced, so the configuration never holds an empty one.
    if (m_options.tokenSecret.isEmpty())
        m_options.tokenSecret = randomSecret();
    // The admin secret exists only when an admin port is set; writeConfig and adminSecret() rely
    // on it being empty otherwise.
    if (m_options.adminPort)
        m_adminSecret = randomSecret();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this] {
        m_output += QString::fromUtf8(m_process.readAll());
        // Keeps the tail only: a long run logs a lot.
        if (m_output.size() > 200000)
            m_output = m_output.right(100000);
    });
}

LocalJanus::~LocalJanus()
{
    stop();
}

QUrl LocalJanus::url() const
{
    return QUrl(QStringLiteral("ws://%1:%2/").arg(m_options.address).arg(m_options.port));
}

QUrl LocalJanus::adminUrl() const
{
    if (!m_options.adminPort)
        return {};
    return QUrl(QStringLiteral("ws://%1:%2/").arg(m_options.address).arg(m_options.adminPort));
}

QString LocalJanus::hmacToken(const QString& secret, qint64 expiresAt)
{
    // The token is "expiry,janus,janus.plugin.videoroom", a colon and the Base64 HMAC-SHA1 of that
    // text. For an expiry of 100 it starts "100,janus,janus.plugin.videoroom:".
    const QString data = QStringLiteral("%1,janus,janus.plugin.videoroom").arg(expiresAt);
    const QByteArray mac = QMessageAuthenticationCode::hash(data.toUtf8(), secret.toUtf8(), QCryptographicHash::Sha1);
    return data + QLatin1Char(':') + QString::fromLatin1(mac.toBase64());
}

QString LocalJanus::token(qint64 expiresAt) const
{
    return hmacToken(m_options.tokenSecret, expiresAt);
}

bool LocalJanus::writeConfig() const
{
    const QString dir = m_dir.path();
    // The events and loggers folders point at this empty folder, so the gateway loads no event or
    // logger modules.
    QDir().mkpath(dir + QStringLiteral("/none"));
    const QString main = QStringLiteral(
        "general: {\n"
        "  configs_folder = \"%1\"\n"
        "  plugins_folder = \"%2/plugins\"\n"
        "  transports_folder = \"%2/transports\"\n"
        "  events_folder = \"%1/none\"\n"
        "  loggers_folder = \"%1/none\"\n"
        "  debug_level = 4\n"
        "  interface = \"%3\"\n"
        "  token_auth = true\n"
        "  token_auth_secret = \"%4\"\n"
        "  session_timeout = 60\n"
        "%7"
        "}\n"
        "media: { rtp_port_range = \"20000-40000\" }\n"
        "nat: { ice_enforce_list = \"%3\"\n  ignore_mdns = true\n  full_trickle = false }\n"
        "plugins: { disable = \"%5\" }\n"
        "transports: { disable = \"%6\" }\n"
        "events: { broadcast = false }\n")
        .arg(dir, kLibraries, m_options.address, m_options.tokenSecret,
             allBut(kLibraries + QStringLiteral("/plugins"), QStringLiteral("libjanus_videoroom.so")),
             allBut(kLibraries + QStringLiteral("/transports"), QStringLiteral("libjanus_websockets.so")),
             m_adminSecret.isEmpty() ? QString() : QStringLiteral("  admin_secret = \"%1\"\n").arg(m_adminSecret));
    const QString admin = m_options.adminPort
                              ? QStringLiteral("admin: { admin_ws = true\n  admin_ws_port = %1\n  admin_ws_ip = \"%2\"\n"
                                               "  admin_wss = false }\n")
                                    .arg(m_options.adminPort)
                                    .arg(m_options.address)
                              : QStringLiteral("admin: { admin_ws = false\n  admin_wss = false }\n");
    const QString websockets = QStringLiteral(
        "general: {\n  json = \"compact\"\n  ws = true\n  ws_port = %1\n  ws_ip = \"%2\"\n  wss = false\n}\n")
        .arg(m_options.port)
        .arg(m_options.address) + admin;
    // string_ids makes room ids text; each room becomes a section named "room-" followed by its
    // id.
    QString videoroom = QStringLiteral("general: {\n  string_ids = true\n}\n");
    for (const QString& room : m_options.rooms) {
        videoroom += QStringLiteral(
            "room-%1: {\n  description = \"exam room\"\n  publishers = 16\n  bitrate = 1000000\n"
            "  audiocodec = \"opus\"\n  videocodec = \"vp8,h264\"\n  notify_joining = true\n}\n")
            .arg(room);
    }
    // The main file holds the token and admin secrets.
    return writePrivateFile(dir + QStringLiteral("/janus.jcfg"), main.toUtf8())
           && writePrivateFile(dir + QStringLiteral("/janus.transport.websockets.jcfg"), websockets.toUtf8())
           && writePrivateFile(dir + QStringLiteral("/janus.plugin.videoroom.jcfg"), videoroom.toUtf8());
}

bool LocalJanus::start(int timeoutMs)
{
    // An invalid temporary folder or a failed write returns false before any process starts.
    if (!m_dir.isValid() || !writeConfig())
        return false;
    m_process.start(QStringLiteral("janus"),
                    {QStringLiteral("-F"), m_dir.path(), QStringLiteral("-C"), m_dir.path() + QStringLiteral("/janus.jcfg")});
    if (!m_process.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    // The loop gives up early if the process exits. Each round tries a 200 ms connect, then sleeps
    // 100 ms; processEvents lets readyRead collect output while waiting.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(m_options.address, m_options.port);
        if (probe.waitForConnected(200))
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
    return false;
}

void LocalJanus::stop()
{
    // Returns at once when nothing runs, so calling stop again, as the destructor does, does
    // nothing.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end and waits up to 5 s, then kills it and waits up to 2 s more.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

}  // namespace velmora::tools
