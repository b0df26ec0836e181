#include "network/storage/SigV4Signer.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>
#include <map>

namespace velmora::storage {

namespace {

constexpr char kAlgorithm[] = "AWS4-HMAC-SHA256";

QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

}  // namespace

HeaderList SigV4Signature::headers() const
{
    HeaderList list{
        {QByteArrayLiteral("x-amz-date"), amzDate},
        {QByteArrayLiteral("x-amz-content-sha256"), payloadHash},
    };
    if (!securityToken.isEmpty())
        list.append({QByteArrayLiteral("x-amz-security-token"), securityToken});
    list.append({QByteArrayLiteral("Authorization"), authorization});
    return list;
}

SigV4Signer::SigV4Signer(StorageCredential credential) : m_credential(std::move(credential)) {}

QByteArray SigV4Signer::sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray SigV4Signer::uriEncode(const QByteArray& bytes, bool keepSlash)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (isUnreserved(c) || (keepSlash && c == '/')) {
            out.append(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(kHex[byte >> 4]);
            out.append(kHex[byte & 0x0F]);
        }
    }
    return out;
}

QByteArray SigV4Signer::canonicalUri(const QUrl& url)
{
    // The path as QNetworkAccessManager writes it: it always resolves "." and ".." segments.
    const QByteArray sent =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveQuery | QUrl::RemoveFragment
                      | QUrl::FullyEncoded | QUrl::NormalizePathSegments);
    if (sent.isEmpty())
        return QByteArrayLiteral("/");
    QByteArrayList segments = sent.split('/');
    for (QByteArray& segment : segments)
        segment = uriEncode(QByteArray::fromPercentEncoding(segment), false);
    return segments.join('/');
}

QByteArray SigV4Signer::canonicalQuery(const QUrl& url)
{
    if (!url.hasQuery())
        return {};
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    for (const QByteArray& item : url.query(QUrl::FullyEncoded).toUtf8().split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        const QByteArray key = eq < 0 ? item : item.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        pairs.emplace_back(uriEncode(QByteArray::fromPercentEncoding(key), false),
                           uriEncode(QByteArray::fromPercentEncoding(value), false));
    }
    std::sort(pairs.begin(), pairs.end());
    QByteArrayList parts;
    for (const auto& [key, value] : pairs)
        parts.append(key + '=' + value);
    return parts.join('&');
}

QByteArray SigV4Signer::canonicalHost(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLower().toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port();
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : url.scheme() == QLatin1String("http") ? 80 : -1;
    if (port != -1 && port != defaultPort)
        host += ':' + QByteArray::number(port);
    return host;
}

QByteArray SigV4Signer::signingKey(const QString& secretKey, const QByteArray& date, const QString& region,
                                   const QString& service)
{
    const QByteArray dateKey = hmac("AWS4" + secretKey.toUtf8(), date);
    const QByteArray regionKey = hmac(dateKey, region.toUtf8());
    const QByteArray serviceKey = hmac(regionKey, service.toUtf8());
    return hmac(serviceKey, QByteArrayLiteral("aws4_request"));
}

SigV4Signature SigV4Signer::sign(const SigV4Request& request, const QDateTime& at) const
{
    SigV4Signature result;
    result.amzDate = at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    result.payloadHash = request.payloadHash;
    result.securityToken = m_credential.sessionToken.toUtf8();
    const QByteArray date = result.amzDate.left(8);

    // Lower-case names; repeated headers joined by ","; values trimmed with inner runs of blanks
    // folded to one space.
    std::map<QByteArray, QByteArrayList> headers;
    for (const auto& [name, value] : request.headers)
        headers[name.trimmed().toLower()].append(value.simplified());
    headers[QByteArrayLiteral("host")] = {canonicalHost(request.url)};
    headers[QByteArrayLiteral("x-amz-date")] = {result.amzDate};
    headers[QByteArrayLiteral("x-amz-content-sha256")] = {request.payloadHash};
    if (!result.securityToken.isEmpty())
        headers[QByteArrayLiteral("x-amz-security-token")] = {result.securityToken};

    QByteArray canonicalHeaders;
    QByteArrayList names;
    for (const auto& [name, values] : headers) {
        canonicalHeaders += name + ':' + values.join(',') + '\n';
        names.append(name);
    }
    result.signedHeaders = names.join(';');

    result.canonicalRequest = request.method.toUpper() + '\n' + canonicalUri(request.url) + '\n'
                              + canonicalQuery(request.url) + '\n' + canonicalHeaders + '\n' + result.signedHeaders
                              + '\n' + request.payloadHash;

    const QByteArray scope =
        date + '/' + request.region.toUtf8() + '/' + request.service.toUtf8() + QByteArrayLiteral("/aws4_request");
    result.stringToSign = QByteArray(kAlgorithm) + '\n' + result.amzDate + '\n' + scope + '\n'
                          + sha256Hex(result.canonicalRequest);

    const QByteArray key = signingKey(m_credential.secretKey, date, request.region, request.service);
    result.signature = hmac(key, result.stringToSign).toHex();
    result.authorization = QByteArray(kAlgorithm) + " Credential=" + m_credential.secretId.toUtf8() + '/' + scope
                           + ", SignedHeaders=" + result.signedHeaders + ", Signature=" + result.signature;
    return result;
}

}  // namespace velmora::storage
