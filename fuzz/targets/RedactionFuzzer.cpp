// Log redaction: secrets planted in the shapes log lines have must not survive; any text at all
// must come through whole, however it is built.
#include "common/FuzzSupport.h"

#include "support/logging/Redaction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <fuzzer/FuzzedDataProvider.h>

using namespace velmora;

namespace {

// The secret is framed by these marks, so a value masked only in part still shows one of them.
const QString kHead = QStringLiteral("QX7HEADMARK");
const QString kTail = QStringLiteral("QX7TAILMARK");

const char* const kSecretKeys[] = {
    "logintoken", "loginToken", "token",     "wsToken",   "sessionToken", "x-amz-security-token",
    "tmpSecretId", "tmpSecretKey", "secretId", "secretKey", "trtc_sign",   "userSig",
    "sign",        "salt",        "signingSalt", "LOGINTOKEN",
};

// Outside text with the marks taken out, so only the planted secret can carry them.
QString unmarked(QString text)
{
    for (int round = 0; round < 64 && (text.contains(kHead) || text.contains(kTail)); ++round) {
        text.remove(kHead);
        text.remove(kTail);
    }
    return text.contains(kHead) || text.contains(kTail) ? QString() : text;
}

QString jsonText(const QJsonObject& object, bool indented)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(indented ? QJsonDocument::Indented : QJsonDocument::Compact));
}

// A header value: the characters of tokens and Base64. Base64 pads with at most two '=', and a
// run of three ends a value in the signed-query log lines ("sign=<hex>===GET"), so none is made.
QString tokenCharacters(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=-_.";
    QString out;
    for (const unsigned char c : bytes) {
        const char next = kAlphabet[c % (sizeof kAlphabet - 1)];
        out += QLatin1Char(next == '=' && out.endsWith(QLatin1String("==")) ? 'A' : next);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Whatever the text, redaction ends and leaves a text.
    logging::redact(QString::fromUtf8(fuzz::bytesOf(data, size)));

    FuzzedDataProvider input(data, size);
    const QString key = QString::fromLatin1(kSecretKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(kSecretKeys) - 1)]);
    const int shape = input.ConsumeIntegralInRange(0, 5);
    const int nesting = input.ConsumeIntegralInRange(1, 3);
    // A long run of one character before the line (backslashes, quotes, blanks) tests how far
    // the patterns look back.
    const char padChar = input.ConsumeIntegral<char>();
    const int padLength = input.ConsumeIntegralInRange(0, 4) == 0 ? input.ConsumeIntegralInRange(0, 200000) : 0;
    const QString otherKey = unmarked(QString::fromUtf8(input.ConsumeRandomLengthString(64)));
    const QString otherValue = unmarked(QString::fromUtf8(input.ConsumeRandomLengthString(256)));
    const std::string rawSecret = input.ConsumeRandomLengthString(512);
    const QString secret = kHead + unmarked(QString::fromUtf8(rawSecret)) + kTail;
    const QString prefix = QString(padLength, QLatin1Char(padChar == '\0' ? ' ' : padChar)) + QLatin1Char(' ');

    QString line;
    switch (shape) {
    case 0:
    case 1: {
        // A reply or request body, compact or as the gateway log shows it.
        QJsonObject object{{otherKey, otherValue}, {QStringLiteral("code"), 200}};
        object.insert(key, secret);
        line = jsonText(QJsonObject{{QStringLiteral("data"), object}}, shape == 1);
        break;
    }
    case 2: {
        // JSON carried as text inside JSON, once or more: each level escapes the one inside.
        QJsonObject inner{{otherKey, otherValue}};
        inner.insert(key, secret);
        QString text = jsonText(inner, false);
        for (int level = 0; level < nesting; ++level)
            text = jsonText(QJsonObject{{QStringLiteral("message"), text}}, false);
        line = text;
        break;
    }
    case 3: {
        // A signed URL and the reply line around it.
        line = QStringLiteral("https://gw.example/api/x?t=1&%1=%2&%3=%4===GET 请求返回的数据===%5")
                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(otherKey)),
                        QString::fromLatin1(QUrl::toPercentEncoding(otherValue)), key,
                        QString::fromLatin1(QUrl::toPercentEncoding(secret)), otherValue.left(32));
        break;
    }
    case 4:
        // A request header.
        line = QStringLiteral("%1: %2\nHost: gw.example").arg(key, kHead + tokenCharacters(rawSecret) + kTail);
        break;
    default:
        // key = "value" in a description.
        line = QStringLiteral("%1 = \"%2\"; other = %3")
                   .arg(key, kHead + tokenCharacters(rawSecret) + kTail, QString::fromLatin1(QUrl::toPercentEncoding(otherValue)));
        break;
    }
    const QString redacted = logging::redact(prefix + line);
    FUZZ_CHECK(!redacted.contains(kHead) && !redacted.contains(kTail), (prefix.right(40) + line));
    return 0;
}
