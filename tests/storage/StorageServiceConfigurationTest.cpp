#include "network/storage/SigV4Signer.h"
#include "network/storage/StorageServiceConfiguration.h"
#include "runtime/DeploymentConfig.h"

#include <gtest/gtest.h>

namespace velmora::storage {
namespace {

TEST(StorageServiceConfiguration, AcceptsHttpsAndLoopbackHttpOnly)
{
    struct Case {
        const char* endpointTemplate;
        bool accepted;
    };
    const Case cases[] = {
        {"https://{bucket}.cos.{region}.example.com", true},
        {"https://storage.example.com/{bucket}", true},
        {"http://127.0.0.1:9000/{bucket}", true},
        {"http://127.8.9.10/{bucket}", true},
        {"http://localhost:9000/{bucket}", true},
        {"http://[::1]:9000/{bucket}", true},
        {"http://{bucket}.cos.{region}.example.com", false},
        {"http://10.0.0.1/{bucket}", false},
        {"http://127.0.0.1.example.com/{bucket}", false},
        {"http://localhost.example.com/{bucket}", false},
        {"ftp://127.0.0.1/{bucket}", false},
        {"https://user:pw@storage.example.com/{bucket}", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpointTemplate);
        QString error;
        const auto configuration = StorageServiceConfiguration::make(
            QStringLiteral("1250000000"), QStringLiteral("ap-east"), QString::fromLatin1(c.endpointTemplate), &error);
        EXPECT_EQ(configuration.has_value(), c.accepted) << error.toStdString();
        if (!c.accepted) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(StorageServiceConfiguration, PlainHttpRefusalNamesTheHost)
{
    QString error;
    EXPECT_FALSE(StorageServiceConfiguration::make({}, QStringLiteral("r1"),
                                                   QStringLiteral("http://storage.example.com/{bucket}"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("storage.example.com"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("https"))) << error.toStdString();
}

TEST(StorageServiceConfiguration, TemplateComesFromTheDeploymentByDefault)
{
    DeploymentConfig config;
    config.storageEndpointTemplate = QStringLiteral("https://{bucket}.cos.{region}.example.com");
    DeploymentConfig::setCurrent(config);
    QString error;
    const auto configuration = StorageServiceConfiguration::make(QStringLiteral("1"), QStringLiteral("ap-east"), &error);
    ASSERT_TRUE(configuration) << error.toStdString();
    EXPECT_EQ(configuration->endpointTemplate, config.storageEndpointTemplate);
}

TEST(StorageServiceConfiguration, ObjectUrlsInBothStylesAreSignedAsSent)
{
    struct Case {
        const char* endpointTemplate;
        const char* bucket;
        const char* key;
        const char* url;  // encoded, empty when refused
    };
    const Case cases[] = {
        {"https://{bucket}.cos.{region}.example.com", "exam-125", "p/screeshot_1700000000000.jpg",
         "https://exam-125.cos.ap-east.example.com/p/screeshot_1700000000000.jpg"},
        {"http://127.0.0.1:9000/{bucket}", "exam-125", "p/face_1.jpg", "http://127.0.0.1:9000/exam-125/p/face_1.jpg"},
        {"http://127.0.0.1:9000/{bucket}/", "b", "k.jpg", "http://127.0.0.1:9000/b/k.jpg"},
        {"https://storage.{region}.example.com", "b", "k.jpg", "https://storage.ap-east.example.com/b/k.jpg"},
        {"https://{bucket}.example.com", "b", "a b/$x+\xe4\xb8\xad.jpg",
         "https://b.example.com/a%20b/%24x%2B%E4%B8%AD.jpg"},
        // Keys the HTTP client would rewrite travel as one segment.
        {"https://{bucket}.example.com", "b", "p/./face_1.jpg", "https://b.example.com/p%2F.%2Fface_1.jpg"},
        {"https://{bucket}.example.com", "b", "../face_1.jpg", "https://b.example.com/..%2Fface_1.jpg"},
        {"http://127.0.0.1:9000/{bucket}", "b", ".a/face_1.jpg", "http://127.0.0.1:9000/b/.a%2Fface_1.jpg"},
        {"http://127.0.0.1:9000/{bucket}", "b", "a/.b/c/face_1.jpg", "http://127.0.0.1:9000/b/a%2F.b%2Fc%2Fface_1.jpg"},
        {"https://{bucket}.example.com", "b", "a..b/.ab/x./face_1.jpg", "https://b.example.com/a..b/.ab/x./face_1.jpg"},
        {"https://{bucket}.example.com", "b", ".", ""},
        {"https://{bucket}.example.com", "evil.com/x", "k", ""},
        {"https://{bucket}.example.com", "a@b", "k", ""},
        {"https://{bucket}.example.com", "", "k", ""},
        {"https://{bucket}.example.com", "b", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpointTemplate + std::string(" ") + c.bucket + " " + c.key);
        QString error;
        const auto configuration = StorageServiceConfiguration::make(
            {}, QStringLiteral("ap-east"), QString::fromLatin1(c.endpointTemplate), &error);
        ASSERT_TRUE(configuration) << error.toStdString();
        const auto url = configuration->objectUrl(QString::fromUtf8(c.bucket), QString::fromUtf8(c.key), &error);
        if (*c.url == '\0') {
            EXPECT_FALSE(url);
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(url) << error.toStdString();
        EXPECT_EQ(url->toEncoded().toStdString(), c.url);
        EXPECT_EQ(SigV4Signer::canonicalUri(*url).toStdString(), url->path(QUrl::FullyEncoded).toStdString());
    }
}

}  // namespace
}  // namespace velmora::storage
