// Object keys and storage endpoints: the path the HTTP client puts on the wire must be the path
// that was signed, and must name the object that was asked for.
#include "common/FuzzSupport.h"

#include "network/storage/ObjectKeyBuilder.h"
#include "network/storage/SigV4Signer.h"
#include "network/storage/StorageServiceConfiguration.h"

#include <QUrl>

#include <fuzzer/FuzzedDataProvider.h>

using namespace velmora;
using namespace velmora::storage;

namespace {

const char* const kTemplates[] = {
    "https://{bucket}.cos.{region}.example",
    "https://storage.example/{bucket}",
    "https://storage.example",
    "https://storage.example/base/path/",
    "http://127.0.0.1:9000",
};

// The request line's path as QNetworkAccessManager writes it for a direct (not proxied) PUT: the
// encoded URL without scheme, authority, user info or fragment, dot segments normalised.
QByteArray pathOnTheWire(const QUrl& url)
{
    QUrl copy = url;
    QUrl::FormattingOptions format(QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::FullyEncoded
                                   | QUrl::RemoveScheme | QUrl::RemoveAuthority);
    if (copy.path().isEmpty())
        copy.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;
    return copy.toEncoded(format);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const size_t choice = input.ConsumeIntegralInRange<size_t>(0, std::size(kTemplates));
    const QString endpoint = choice < std::size(kTemplates)
                                 ? QString::fromLatin1(kTemplates[choice])
                                 : QString::fromUtf8(input.ConsumeRandomLengthString(128));
    const QString region = input.ConsumeBool() ? QStringLiteral("ap-test") : QString::fromUtf8(input.ConsumeRandomLengthString(32));
    const QString bucket = input.ConsumeBool() ? QStringLiteral("exam-1250000000") : QString::fromUtf8(input.ConsumeRandomLengthString(64));
    QString key;
    if (input.ConsumeBool()) {
        // As the client builds them: the credential's prefix and the upload's type come from the server.
        static ObjectKeyBuilder builder;
        const QString prefix = QString::fromUtf8(input.ConsumeRandomLengthString(64));
        key = builder.keyFor(prefix, QString::fromUtf8(input.ConsumeRemainingBytesAsString()));
    } else {
        key = QString::fromUtf8(input.ConsumeRemainingBytesAsString());
    }

    QString error;
    const auto configuration = StorageServiceConfiguration::make(QStringLiteral("1250000000"), region, endpoint, &error);
    if (!configuration) {
        FUZZ_CHECK(!error.isEmpty(), endpoint);
        return 0;
    }
    const std::optional<QUrl> url = configuration->objectUrl(bucket, key, &error);
    if (!url) {
        FUZZ_CHECK(!error.isEmpty(), key);
        return 0;
    }
    const QByteArray wire = pathOnTheWire(*url);
    const QByteArray signedPath = SigV4Signer::canonicalUri(*url);
    FUZZ_CHECK(wire == signedPath, QStringLiteral("sent %1, signed %2 for key %3")
                                       .arg(QString::fromLatin1(wire), QString::fromLatin1(signedPath), key));
    // The service finds the object under the decoded path: it must end in the key itself.
    const QByteArray decoded = QByteArray::fromPercentEncoding(wire);
    FUZZ_CHECK(decoded.endsWith('/' + key.toUtf8()), QStringLiteral("sent %1 for key %2").arg(QString::fromLatin1(wire), key));
    const QString scheme = url->scheme();
    FUZZ_CHECK(scheme == QLatin1String("https") || StorageServiceConfiguration::isLoopbackHost(url->host()),
               url->toString());
    return 0;
}
