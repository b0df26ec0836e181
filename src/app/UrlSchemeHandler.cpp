#include "app/UrlSchemeHandler.h"

#include "runtime/Console.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"

#include <QStringDecoder>
#include <QUrlQuery>

#include <optional>

namespace velmora {

namespace {

// The token's text: decoded Base64 when it is Base64, the raw value otherwise; nothing when the
// decoded bytes are not UTF-8.
std::optional<QString> tokenText(const QString& value)
{
    const auto decoded = QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Strict Base64 as the links are written: padded, nothing but the alphabet.
    const bool isAscii = value.toLatin1() == value.toUtf8();
    if (!isAscii || value.size() % 4 != 0 || !decoded)
        return value;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    return text;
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
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name != QLatin1String("token") || value.isEmpty())
            continue;
        const auto text = tokenText(value);
        if (!text || text->isEmpty())
            continue;
        const QStringList parts = text->split(';');
        if (parts.size() != 2)
            continue;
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
