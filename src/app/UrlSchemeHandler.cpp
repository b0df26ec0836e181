#include "app/UrlSchemeHandler.h"

#include "runtime/Console.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "support/logging/Log.h"

#include <QStringDecoder>
#include <QUrlQuery>

#include <optional>

namespace velmora {

namespace {

// Bounds of what a link may pre-fill: a login name or code is short, a token carries the two.
constexpr qsizetype kMaxTokenLength = 4096;
constexpr qsizetype kMaxEntryLength = 64;

// Strict UTF-8, or nothing.
std::optional<QString> utf8Text(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// The token's text: decoded Base64 when it is Base64, the raw value otherwise; nothing when the
// decoded bytes are not UTF-8.
std::optional<QString> tokenText(const QString& value)
{
    const auto decoded = QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Strict Base64 as the links are written: padded, nothing but the alphabet.
    const bool isAscii = value.toLatin1() == value.toUtf8();
    if (!isAscii || value.size() % 4 != 0 || !decoded)
        return value;
    return utf8Text(*decoded);
}

// Control characters (NUL, escape, line breaks) and the characters that reorder text on screen
// have no place in a login name or code.
bool isRefusedCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Why an entry cannot be pre-filled, or nothing when it can.
std::optional<QString> entryProblem(const QString& entry)
{
    const QList<uint> characters = entry.toUcs4();
    if (characters.size() > kMaxEntryLength)
        return QStringLiteral("longer than %1 characters").arg(kMaxEntryLength);
    for (const uint c : characters) {
        if (isRefusedCharacter(c))
            return QStringLiteral("holds the character U+%1").arg(c, 4, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

// Whether the link is written with the scheme "velmora" and the host "open", letter case included.
bool writtenAsOpenLink(const QString& text)
{
    const QLatin1String prefix("velmora://");
    if (!text.startsWith(prefix))
        return false;
    QStringView authority = QStringView(text).mid(prefix.size());
    for (qsizetype i = 0; i < authority.size(); ++i) {
        if (authority.at(i) == u'/' || authority.at(i) == u'?' || authority.at(i) == u'#') {
            authority.truncate(i);
            break;
        }
    }
    QStringView host = authority.mid(authority.lastIndexOf(u'@') + 1);
    if (const qsizetype port = host.indexOf(u':'); port >= 0)
        host.truncate(port);
    return host == QLatin1String("open");
}

// The link's values never reach the log.
void refuse(const QString& why)
{
    VLOG_WARN(QStringLiteral("URL token not stored: %1").arg(why));
}

}  // namespace

void UrlSchemeHandler::handleURLText(const QString& link) const
{
    const QUrl url(link);
    if (url.isEmpty())
        return;
    // The query carries the login name and code: the console gets the scheme and host only.
    Console::line(QStringLiteral("Received URL: %1://%2%3").arg(url.scheme(), url.host(), url.path()));
    Console::line(QStringLiteral("[DEBUG] ，scheme： %1， token: %2")
                      .arg(url.scheme(), url.hasQuery() ? QStringLiteral("***") : QString()));
    if (!writtenAsOpenLink(link))
        return;
    const QUrlQuery query(url);
    // Values are taken encoded and decoded here: the query's own decoding would turn bytes that
    // are not UTF-8 into replacement characters.
    for (const auto& [name, encoded] : query.queryItems(QUrl::FullyEncoded)) {
        if (name != QLatin1String("token") || encoded.isEmpty())
            continue;
        if (encoded.size() > kMaxTokenLength) {
            refuse(QStringLiteral("longer than %1 characters").arg(kMaxTokenLength));
            continue;
        }
        const auto value = utf8Text(QByteArray::fromPercentEncoding(encoded.toLatin1()));
        const auto text = value ? tokenText(*value) : std::nullopt;
        if (!text) {
            refuse(QStringLiteral("not UTF-8"));
            continue;
        }
        if (text->isEmpty())
            continue;
        const QStringList parts = text->split(';');
        if (parts.size() != 2)
            continue;
        std::optional<QString> problem = entryProblem(parts.at(0));
        if (!problem)
            problem = entryProblem(parts.at(1));
        if (problem) {
            refuse(*problem);
            continue;
        }
        SystemCacheTools::saveUserDefaultInforByValue(parts.at(0), QStringLiteral("velmora_phone"));
        SystemCacheTools::saveUserDefaultInforByValue(parts.at(1), QStringLiteral("velmora_yqm"));
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("URLSchemeReceived"), {},
                                             {{QStringLiteral("url"), url}});
}

void UrlSchemeHandler::handleURL(const QUrl& url) const
{
    handleURLText(url.toString(QUrl::FullyEncoded));
}

void UrlSchemeHandler::handleURLs(const QList<QUrl>& urls) const
{
    for (const QUrl& url : urls)
        handleURL(url);
}

}  // namespace velmora
