#pragma once

#include "network/storage/StorageCredential.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QUrl>

namespace velmora::storage {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// What gets signed: the method, the URL as it goes on the wire (host, encoded path, query), the
// request's own headers to cover, and the hash of the body.
struct SigV4Request {
    QByteArray method;
    QUrl url;
    HeaderList headers;
    QByteArray payloadHash;  // lowercase hex SHA-256 of the body
    QString region;
    QString service = QStringLiteral("s3");
    // The moment to sign as, by the requester's calibrated clock; invalid: the signing side's clock.
    QDateTime signingTime;
};

// One computed signature. Holds the Authorization value and the session token: never log it.
struct SigV4Signature {
    QByteArray amzDate;  // yyyyMMddTHHmmssZ (UTC)
    QByteArray payloadHash;
    QByteArray canonicalRequest;
    QByteArray stringToSign;
    QByteArray signedHeaders;
    QByteArray signature;  // lowercase hex
    QByteArray authorization;
    QByteArray securityToken;  // empty without a session token

    // Headers the request must carry beside its own.
    HeaderList headers() const;
};

// AWS Signature Version 4 (header form) made from one credential. Pure and safe from any thread.
class SigV4Signer {
public:
    explicit SigV4Signer(StorageCredential credential);

    const StorageCredential& credential() const { return m_credential; }

    // Signs the request as of the given moment. x-amz-date, x-amz-content-sha256, host and, with a
    // session token, x-amz-security-token are always covered.
    SigV4Signature sign(const SigV4Request& request, const QDateTime& at) const;

    static QByteArray sha256Hex(const QByteArray& bytes);
    // Percent-encodes everything but A-Z a-z 0-9 - . _ ~ (and "/" when asked).
    static QByteArray uriEncode(const QByteArray& bytes, bool keepSlash);
    // Path of the URL as the HTTP client writes it on the request line (the dot segments it
    // resolves already resolved), each segment encoded once.
    static QByteArray canonicalUri(const QUrl& url);
    static QByteArray canonicalQuery(const QUrl& url);
    // Host as the HTTP client sends it: lower case, port only when not the scheme's default.
    static QByteArray canonicalHost(const QUrl& url);
    static QByteArray signingKey(const QString& secretKey, const QByteArray& date, const QString& region,
                                 const QString& service);

private:
    StorageCredential m_credential;
};

}  // namespace velmora::storage
