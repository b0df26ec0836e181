#include "network/storage/SigV4Signer.h"

#include <gtest/gtest.h>

namespace velmora::storage {
namespace {

// The example credential and moment of the published Signature Version 4 examples for S3.
StorageCredential exampleCredential(const QString& token = {})
{
    return StorageCredential{QStringLiteral("AKIAIOSFODNN7EXAMPLE"),
                             QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"), token, 0, 0};
}

const QDateTime kExampleTime = QDateTime(QDate(2013, 5, 24), QTime(0, 0), Qt::UTC);
const QByteArray kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

SigV4Request exampleRequest(const char* method, const char* url, HeaderList headers, const QByteArray& body = {})
{
    SigV4Request request;
    request.method = method;
    request.url = QUrl(QString::fromLatin1(url));
    request.headers = std::move(headers);
    request.payloadHash = SigV4Signer::sha256Hex(body);
    request.region = QStringLiteral("us-east-1");
    return request;
}

struct PublishedCase {
    const char* name;
    SigV4Request request;
    QString token;
    QByteArray canonicalRequest;  // empty: not checked
    QByteArray stringToSign;      // empty: not checked
    QByteArray signedHeaders;
    QByteArray signature;
};

TEST(SigV4Signer, MatchesPublishedExamples)
{
    const PublishedCase cases[] = {
        {"GET object",
         exampleRequest("GET", "https://examplebucket.s3.amazonaws.com/test.txt", {{"Range", "bytes=0-9"}}), {},
         "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
         "x-amz-content-sha256:" + kEmptyHash + "\nx-amz-date:20130524T000000Z\n\n"
         "host;range;x-amz-content-sha256;x-amz-date\n" + kEmptyHash,
         "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
         "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972",
         "host;range;x-amz-content-sha256;x-amz-date",
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT object with a reserved character in the key",
         exampleRequest("PUT", "https://examplebucket.s3.amazonaws.com/test$file.text",
                        {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
                        "Welcome to Amazon S3."),
         {}, {},
         "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
         "9e0e90d9c76de8fa5b200d8c849cd5b8dc7a3be3951ddb7f6a76b4158342019d",
         "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"GET bucket lifecycle", exampleRequest("GET", "https://examplebucket.s3.amazonaws.com/?lifecycle", {}), {},
         {}, "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
             "9766c798316ff2757b517bc739a67f6213b4ab36dd5da2f94eaebf79c77395ca",
         "host;x-amz-content-sha256;x-amz-date", "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"list objects (query sorted)",
         exampleRequest("GET", "https://examplebucket.s3.amazonaws.com/?prefix=J&max-keys=2", {}), {}, {},
         "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
         "df57d21db20da04d7fa30298dd4488ba3a2b47ca3a489c74750e0f1e7df1b9b7",
         "host;x-amz-content-sha256;x-amz-date", "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
        // Same GET with a session token; value computed with botocore's S3SigV4Auth.
        {"GET object with a session token",
         exampleRequest("GET", "https://examplebucket.s3.amazonaws.com/test.txt", {{"Range", "bytes=0-9"}}),
         QStringLiteral("AQoDYXdzEJr//session+token/EXAMPLE=="),
         "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
         "x-amz-content-sha256:" + kEmptyHash + "\nx-amz-date:20130524T000000Z\n"
         "x-amz-security-token:AQoDYXdzEJr//session+token/EXAMPLE==\n\n"
         "host;range;x-amz-content-sha256;x-amz-date;x-amz-security-token\n" + kEmptyHash,
         {}, "host;range;x-amz-content-sha256;x-amz-date;x-amz-security-token",
         "321820611a64818dbe861960b9061ac17fc3c3e49138dfeaa5c628458b9334e7"},
    };
    for (const PublishedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SigV4Signature s = SigV4Signer(exampleCredential(c.token)).sign(c.request, kExampleTime);
        if (!c.canonicalRequest.isEmpty()) {
            EXPECT_EQ(s.canonicalRequest.toStdString(), c.canonicalRequest.toStdString());
        }
        if (!c.stringToSign.isEmpty()) {
            EXPECT_EQ(s.stringToSign.toStdString(), c.stringToSign.toStdString());
        }
        EXPECT_EQ(s.signedHeaders.toStdString(), c.signedHeaders.toStdString());
        EXPECT_EQ(s.signature.toStdString(), c.signature.toStdString());
        EXPECT_EQ(s.authorization.toStdString(),
                  ("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, SignedHeaders="
                   + c.signedHeaders + ", Signature=" + c.signature)
                      .toStdString());
    }
}

TEST(SigV4Signer, HeadersToSendCarryDateHashAndTokenOnlyWhenGiven)
{
    const SigV4Request request =
        exampleRequest("GET", "https://examplebucket.s3.amazonaws.com/test.txt", {{"Range", "bytes=0-9"}});

    const SigV4Signature plain = SigV4Signer(exampleCredential()).sign(request, kExampleTime);
    const HeaderList expectedPlain{{"x-amz-date", "20130524T000000Z"},
                                   {"x-amz-content-sha256", kEmptyHash},
                                   {"Authorization", plain.authorization}};
    EXPECT_EQ(plain.headers(), expectedPlain);

    const SigV4Signature withToken = SigV4Signer(exampleCredential("TOKEN/+=")).sign(request, kExampleTime);
    const HeaderList expectedToken{{"x-amz-date", "20130524T000000Z"},
                                   {"x-amz-content-sha256", kEmptyHash},
                                   {"x-amz-security-token", "TOKEN/+="},
                                   {"Authorization", withToken.authorization}};
    EXPECT_EQ(withToken.headers(), expectedToken);
}

TEST(SigV4Signer, CanonicalHostAndPathFollowTheWire)
{
    struct Case {
        const char* url;
        QByteArray host;
        QByteArray uri;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/bucket/a%20b.jpg", "127.0.0.1:8080", "/bucket/a%20b.jpg"},
        {"https://Bucket.Example.com:443/k", "bucket.example.com", "/k"},
        {"http://[::1]:9000/b/k", "[::1]:9000", "/b/k"},
        {"https://h.example/", "h.example", "/"},
        {"https://h.example", "h.example", "/"},
        {"https://h.example/%E4%B8%AD/x~y", "h.example", "/%E4%B8%AD/x~y"},
        // Dot segments are resolved on the way out; what is signed is what goes.
        {"https://h.example/b/a/./y.jpg", "h.example", "/b/a/y.jpg"},
        {"https://h.example/b/a/x/../y.jpg", "h.example", "/b/a/y.jpg"},
        {"https://h.example/b/a%2F.%2Fy.jpg", "h.example", "/b/a%2F.%2Fy.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url = QUrl::fromEncoded(c.url);
        EXPECT_EQ(SigV4Signer::canonicalHost(url).toStdString(), c.host.toStdString());
        EXPECT_EQ(SigV4Signer::canonicalUri(url).toStdString(), c.uri.toStdString());
    }
}

}  // namespace
}  // namespace velmora::storage
