#include "network/storage/StorageServiceConfiguration.h"

#include "network/storage/SigV4Signer.h"
#include "runtime/DeploymentConfig.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace velmora::storage {

namespace {

const QString kBucket = QStringLiteral("{bucket}");
const QString kRegion = QStringLiteral("{region}");

// Bucket and region go into the host or the path: keep them to plain name characters so a value
// handed out by the server cannot change where a request goes.
bool isPlainName(const QString& value)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9._-]*[A-Za-z0-9])?$"));
    return pattern.match(value).hasMatch() && !value.contains(QLatin1String(".."));
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Accepts https anywhere and http on loopback only.
bool checkEndpoint(const QUrl& url, QString* error)
{
    if (!url.isValid() || url.host().isEmpty())
        return fail(error, QStringLiteral("storage endpoint is not a valid URL"));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return fail(error, QStringLiteral("storage endpoint must not carry user info, a query or a fragment"));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme == QLatin1String("http")) {
        if (StorageServiceConfiguration::isLoopbackHost(url.host()))
            return true;
        return fail(error, QStringLiteral("storage endpoint %1 uses plain http on a non-loopback host; https is required")
                               .arg(url.host()));
    }
    return fail(error, QStringLiteral("storage endpoint scheme \"%1\" is not supported; https is required").arg(scheme));
}

}  // namespace

bool StorageServiceConfiguration::isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

std::optional<StorageServiceConfiguration> StorageServiceConfiguration::make(const QString& appId,
                                                                             const QString& region, QString* error)
{
    return make(appId, region, DeploymentConfig::current().storageEndpointTemplate, error);
}

std::optional<StorageServiceConfiguration> StorageServiceConfiguration::make(const QString& appId,
                                                                             const QString& region,
                                                                             const QString& endpointTemplate,
                                                                             QString* error)
{
    if (endpointTemplate.trimmed().isEmpty()) {
        fail(error, QStringLiteral("no storage endpoint template is configured"));
        return std::nullopt;
    }
    if (endpointTemplate.contains(kRegion) && !isPlainName(region)) {
        fail(error, QStringLiteral("storage region \"%1\" is not a valid name").arg(region));
        return std::nullopt;
    }
    StorageServiceConfiguration configuration{appId, region, endpointTemplate.trimmed()};
    // A sample bucket checks the template's shape; every object URL is checked again.
    QString probeError;
    if (!configuration.objectUrl(QStringLiteral("bucket"), QStringLiteral("key"), &probeError)) {
        fail(error, probeError);
        return std::nullopt;
    }
    return configuration;
}

std::optional<QUrl> StorageServiceConfiguration::objectUrl(const QString& bucket, const QString& key,
                                                           QString* error) const
{
    if (!isPlainName(bucket)) {
        fail(error, QStringLiteral("storage bucket \"%1\" is not a valid name").arg(bucket));
        return std::nullopt;
    }
    if (key.isEmpty()) {
        fail(error, QStringLiteral("object key is empty"));
        return std::nullopt;
    }
    QString text = endpointTemplate;
    text.replace(kRegion, region);
    const bool bucketNamed = text.contains(kBucket);
    text.replace(kBucket, bucket);

    QUrl base(text, QUrl::StrictMode);
    if (!checkEndpoint(base, error))
        return std::nullopt;

    QByteArray folder = SigV4Signer::uriEncode(base.path(QUrl::FullyDecoded).toUtf8(), true);
    while (folder.endsWith('/'))
        folder.chop(1);
    if (!bucketNamed)
        folder += '/' + SigV4Signer::uriEncode(bucket.toUtf8(), false);
    const QByteArray origin = base.scheme().toLower().toUtf8() + "://" + base.authority(QUrl::FullyEncoded).toUtf8();

    // The slashes of the key stay as they are unless the HTTP client would rewrite the path.
    for (const bool keepSlash : {true, false}) {
        const QByteArray path = folder + '/' + SigV4Signer::uriEncode(key.toUtf8(), keepSlash);
        const QUrl url = QUrl::fromEncoded(origin + path, QUrl::StrictMode);
        if (url.isValid() && url.path(QUrl::FullyEncoded).toUtf8() == path && SigV4Signer::canonicalUri(url) == path)
            return url;
    }
    fail(error, QStringLiteral("object key \"%1\" cannot be put in a URL unchanged").arg(key));
    return std::nullopt;
}

}  // namespace velmora::storage
