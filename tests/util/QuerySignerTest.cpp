/*
 * Pins down how QuerySigner builds signed gateway URLs. The caller's keys plus the forced v,
 * dropped when the version is empty, and the fixed apptype stand in descending code-unit order.
 * Values are percent-encoded in the URL, and sign is the lower-case hex MD5 of the salt followed
 * by the raw values in that same order. The file also covers the short form, escapeUrl giving the
 * same result on a second pass, and UtilTools' wrappers reading salt and base from
 * DeploymentConfig and the version from the build.
 */
#include "network/signing/QuerySigner.h"

#include "BuildInfo.h"
#include "runtime/DeploymentConfig.h"
#include "util/UtilTools.h"

#include <QStringList>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kSalt = QStringLiteral("abcdefg");
const QString kBase = QStringLiteral("https://gw.example/");

// The keys of a signed URL's query in the order they stand, without "sign".
QStringList queryKeys(const QString& url)
{
    QStringList keys;
    // Keeps everything after the first '?', so the base must contain none.
    const QString query = url.section('?', 1);
    for (const QString& pair : query.split('&')) {
        // A pair with no '=' gives the whole pair as its key.
        const QString key = pair.section('=', 0, 0);
        if (key != QLatin1String("sign"))
            keys << key;
    }
    return keys;
}

QString signOf(const QString& url)
{
    // Takes the text after the last "&sign=", so sign has to be the final parameter.
    return url.section(QStringLiteral("&sign="), -1);
}

}  // namespace

TEST(QuerySigner, Md5IsLowerCaseHexOfUtf8UpToFirstNul)
{
    EXPECT_EQ(QuerySigner::md5(QString()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(QuerySigner::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(QuerySigner::md5(QStringLiteral("a") + QChar(0) + "b"), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(QuerySigner, KeysStandInDescendingCodeUnitOrderInQueryAndSignature)
{
    struct Case {
        QStringList given;
        QStringList order;
    };
    // Each row lists the caller's keys and the full expected order once v and apptype are added.
    // Sorting is descending, so v (118) precedes t (116), then clienttype, then apptype.
    const Case cases[] = {
        {{"t", "clienttype"}, {"v", "t", "clienttype", "apptype"}},
        {{"terminal", "versionNum", "t"}, {"versionNum", "v", "terminal", "t", "apptype"}},
        {{"t"}, {"v", "t", "apptype"}},
        {{"t", "paperId", "paperType"}, {"v", "t", "paperType", "paperId", "apptype"}},
        {{"t", "paperId", "timeType"}, {"v", "timeType", "t", "paperId", "apptype"}},
        {{"t", "code"}, {"v", "t", "code", "apptype"}},
        {{"t", "examType"}, {"v", "t", "examType", "apptype"}},
        // Case-sensitive: lower-case initials first; a prefix after the longer key.
        {{"b", "B", "a"}, {"v", "b", "apptype", "a", "B"}},
    };
    const QuerySigner signer(kSalt, "1.2.0", kBase);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.join(',').toStdString());
        QMap<QString, QString> args;
        for (const QString& key : c.given)
            args.insert(key, "val_" + key);
        const QString url = signer.formatUrl("some/path", args);
        ASSERT_TRUE(url.startsWith(kBase + "some/path?"));
        EXPECT_EQ(queryKeys(url), c.order);

        // Rebuilds the signature input by hand: the salt, then each value in query order, with no
        // keys or separators; v and apptype contribute their forced values.
        QString input = kSalt;
        for (const QString& key : c.order)
            input += key == "v" ? QStringLiteral("1.2.0") : key == "apptype" ? QStringLiteral("velmora_mac") : "val_" + key;
        EXPECT_EQ(signOf(url), QuerySigner::md5(input));
    }
}

TEST(QuerySigner, WorkedRefreshExample)
{
    const QuerySigner signer(kSalt, "1.2.0", kBase);
    const QString url = signer.formatUrl("examinee/api/auth/refresh", {{"t", "1700000000000"}, {"clienttype", "mac"}});
    EXPECT_EQ(url, kBase +
                       "examinee/api/auth/refresh?v=1.2.0&t=1700000000000&clienttype=mac&apptype=velmora_mac"
                       "&sign=138c05162108465adfdbec5cd1b4eef6");
}

TEST(QuerySigner, OverridesGivenVersionAndAppType)
{
    const QuerySigner signer(kSalt, "1.2.0", kBase);
    // The caller's v and apptype are replaced, not repeated, so the hash input is salt + "1.2.0" +
    // "5" + the fixed apptype.
    const QString url = signer.formatUrl("p", {{"t", "5"}, {"apptype", "other"}, {"v", "9.9"}});
    EXPECT_EQ(url, kBase + "p?v=1.2.0&t=5&apptype=velmora_mac&sign=" + QuerySigner::md5(kSalt + "1.2.05velmora_mac"));
}

TEST(QuerySigner, EmptyVersionLeavesVOut)
{
    const QuerySigner signer(kSalt, QString(), kBase);
    // With an empty version even a caller's v is dropped, and it adds nothing to the hash.
    const QString url = signer.formatUrl("p", {{"t", "5"}, {"v", "given"}});
    EXPECT_EQ(url, kBase + "p?t=5&apptype=velmora_mac&sign=" + QuerySigner::md5(kSalt + "5velmora_mac"));
}

TEST(QuerySigner, EncodesValuesInUrlButSignsThemRaw)
{
    const QuerySigner signer(kSalt, "1.2.0", kBase);
    const QString raw = QStringLiteral("a&b=c 考试");
    const QString url = signer.formatUrl("p", {{"q", raw}});
    // In the URL, &, = and the space are escaped and the Chinese characters become their UTF-8
    // bytes in percent form, while the signature hashes the raw string.
    EXPECT_EQ(url, kBase + "p?v=1.2.0&q=a%26b%3Dc%20%E8%80%83%E8%AF%95&apptype=velmora_mac"
                           "&sign=10f5766daa5c44f2e412475fb86b79b1");
    // The gateway decodes the query back to the signed value.
    EXPECT_EQ(QUrlQuery(url.section('?', 1)).queryItemValue("q", QUrl::FullyDecoded), raw);
    // Escaping the whole URL afterwards (as some callers do) changes nothing.
    EXPECT_EQ(QuerySigner::escapeUrl(url), url);
}

TEST(QuerySigner, ShortFormSignsSaltAndTimeOnly)
{
    const QuerySigner signer(kSalt, "1.2.0", kBase);
    // The short form carries only t and sign and hashes the salt plus t; a negative t passes
    // through unchanged.
    EXPECT_EQ(signer.formatShortUrl("api/event/msgEvent", "-1001"),
              kBase + "api/event/msgEvent?t=-1001&sign=612c350388ca38731c30f2e97f1d35ff");
}

TEST(QuerySigner, EscapeUrlEncodesOnlyWhatMayNotStandInUrl)
{
    struct Case {
        QString in;
        QString out;
    };
    // Existing escapes are left alone; a % not followed by two hex digits becomes %25; quotes and
    // angle brackets are escaped. The loop also checks that a second pass changes nothing.
    const Case cases[] = {
        {"https://h.example/p?a=1&b=2", "https://h.example/p?a=1&b=2"},
        {"https://h.example/p?name=张 三", "https://h.example/p?name=%E5%BC%A0%20%E4%B8%89"},
        {"https://h.example/p?a=%E5%BC%A0%20x", "https://h.example/p?a=%E5%BC%A0%20x"},
        {"https://h.example/p?a=100%", "https://h.example/p?a=100%25"},
        {"https://h.example/p?a=%zz", "https://h.example/p?a=%25zz"},
        {"https://h.example/p?a=\"<x>\"", "https://h.example/p?a=%22%3Cx%3E%22"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuerySigner::escapeUrl(c.in), c.out) << c.in.toStdString();
        EXPECT_EQ(QuerySigner::escapeUrl(c.out), c.out) << "twice: " << c.in.toStdString();
    }
}

TEST(UtilToolsSigning, UsesDeploymentValuesAndBuildVersion)
{
    DeploymentConfig config;
    config.gatewayBase = kBase;
    config.signingSalt = kSalt;
    // setCurrent installs the config process-wide, so the UtilTools calls below see this base and
    // salt.
    DeploymentConfig::setCurrent(config);

    const QString version = QString::fromUtf8(build::kShortVersion);
    EXPECT_EQ(UtilTools::formatUrl("p", {{"t", "7"}}),
              kBase + "p?v=" + version + "&t=7&apptype=velmora_mac&sign=" +
                  UtilTools::md5(kSalt + version + "7" + "velmora_mac"));
    EXPECT_EQ(UtilTools::formatShortUrl("p", "7"), kBase + "p?t=7&sign=" + UtilTools::md5(kSalt + "7"));
    EXPECT_TRUE(UtilTools::hmac("x", "k").isEmpty());
}
