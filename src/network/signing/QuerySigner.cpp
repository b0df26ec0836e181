/*
 * Builds the gateway's signed URLs and escapes free-form URLs. current() takes the salt and
 * gateway from the deployment configuration and the version from the build; formatUrl and
 * formatShortUrl append a query plus an md5 signature over the salt and raw values. escapeUrl
 * works alone, byte by byte, with the two character tests below.
 */
#include "network/signing/QuerySigner.h"

#include "BuildInfo.h"
#include "runtime/DeploymentConfig.h"

#include <QCryptographicHash>
#include <QUrl>

#include <string_view>
#include <utility>

namespace velmora {

namespace {

QString encoded(const QString& text)
{
    // Unreserved characters (RFC 3986) stay; everything else becomes %XX of its UTF-8 bytes.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters a URL may carry as they are: unreserved plus the delimiters a query uses.
bool mayStandInUrl(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/?";
    return kKept.find(c) != std::string_view::npos;
}

}  // namespace

QuerySigner QuerySigner::current()
{
    const DeploymentConfig config = DeploymentConfig::current();
    return QuerySigner(config.signingSalt, QString::fromUtf8(build::kShortVersion), config.gatewayBase);
}

QuerySigner::QuerySigner(QString salt, QString shortVersion, QString gatewayBase)
    : m_salt(std::move(salt)), m_shortVersion(std::move(shortVersion)), m_gatewayBase(std::move(gatewayBase))
{
}

QString QuerySigner::formatUrl(const QString& path, const QMap<QString, QString>& args) const
{
    // The map is copied, so the caller's keeps whatever "v" or "apptype" it had. An empty short
    // version removes a caller's "v" instead of sending it.
    QMap<QString, QString> all = args;
    if (m_shortVersion.isEmpty())
        all.remove(QStringLiteral("v"));
    else
        all.insert(QStringLiteral("v"), m_shortVersion);
    all.insert(QStringLiteral("apptype"), QString::fromLatin1(kAppType));

    // QMap keeps keys in ascending code-unit order; the gateway expects the reverse.
    QString query;
    QString signatureInput = m_salt;
    // Walks backwards from the end. With args {a:"1", b:"x y"} the query is
    // ?v=<version>&b=x%20y&apptype=velmora_mac&a=1. The signature input is salt + version + "x y"
    // + "velmora_mac" + "1"; keys never enter it.
    for (auto it = all.constEnd(); it != all.constBegin();) {
        --it;
        query += query.isEmpty() ? QChar('?') : QChar('&');
        query += encoded(it.key()) + '=' + encoded(it.value());
        signatureInput += it.value();
    }
    return m_gatewayBase + path + query + QStringLiteral("&sign=") + md5(signatureInput);
}

QString QuerySigner::formatShortUrl(const QString& path, const QString& t) const
{
    return QStringLiteral("%1%2?t=%3&sign=%4").arg(m_gatewayBase, path, encoded(t), md5(m_salt + t));
}

QString QuerySigner::escapeUrl(const QString& url)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = url.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // A '%' followed by two hex digits is kept as an escape, so "a%20b" stays as it is. A lone
        // '%', as at the end of "50%", becomes "%25".
        const bool existingEscape =
            c == '%' && i + 2 < bytes.size() && isHexDigit(bytes.at(i + 1)) && isHexDigit(bytes.at(i + 2));
        if (existingEscape || mayStandInUrl(c)) {
            out += c;
            continue;
        }
        // Taken as unsigned so a UTF-8 byte such as 0xC3 splits into the hex digits C and 3.
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return QString::fromLatin1(out);
}

QString QuerySigner::md5(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Bytes after an embedded NUL do not count, so "ab\0cd" hashes as "ab".
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

}  // namespace velmora
