#include "support/logging/Redaction.h"

#include <QRegularExpression>

#include <initializer_list>

namespace velmora::logging {

namespace {

// Any key ending in "token" (logintoken, wsToken, sessionToken, x-amz-security-token, ...) and the
// named secrets. Matched without regard to case, as header names are.
const QString kSecretKey = QStringLiteral(
    "(?:[A-Za-z0-9_-]*token|tmpSecretId|tmpSecretKey|secretId|secretKey|trtc_sign|userSig|sign"
    "|salt|signingSalt|Authorization)");

QRegularExpression compile(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// "key" : "value" — also escaped inside another string (\"key\":\"value\"); the run of backslashes
// before the key's quote must repeat before every other quote of the pair.
const QString kJsonString =
    QStringLiteral(R"re((\\*)"%1\1"\s*:\s*\1"(?<value>(?:[^"\\]|\\.)*?)\1")re").arg(kSecretKey);
const QString kJsonNumber = QStringLiteral(R"re((\\*)"%1\1"\s*:\s*(?<value>-?\d[\d.eE+-]*))re").arg(kSecretKey);
// Authorization headers carry spaces: the whole rest of the line is the secret.
const QString kAuthorizationLine =
    QStringLiteral(R"re((?<![A-Za-z0-9_-])Authorization[ \t]*[=:][ \t]*(?<value>[^\r\n]+))re");
// key=value, key = value, key: value (a query, a header, a description); the value may be quoted.
const QString kKeyValue = QStringLiteral(
    R"re((?<![A-Za-z0-9_-])%1[ \t]*[=:][ \t]*(?:"(?<quoted>[^"\r\n]*)"|'(?<single>[^'\r\n]*)'|(?<value>[^\s&"',;<>(){}\[\]\\]+)))re")
                              .arg(kSecretKey);

// Replaces the span of whichever named group took part in each match.
QString maskGroups(const QString& text, const QRegularExpression& pattern, std::initializer_list<const char*> groups)
{
    QString out;
    qsizetype copied = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        for (const char* group : groups) {
            const QString name = QString::fromLatin1(group);
            const qsizetype start = match.capturedStart(name);
            const qsizetype length = match.capturedLength(name);
            if (start < 0 || length == 0)
                continue;
            out += QStringView(text).mid(copied, start - copied);
            out += QStringLiteral("***");
            copied = start + length;
            break;
        }
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

}  // namespace

QString redact(const QString& text)
{
    // One compiled set per thread: messages are redacted on whichever thread formats them.
    thread_local const QRegularExpression jsonString = compile(kJsonString);
    thread_local const QRegularExpression jsonNumber = compile(kJsonNumber);
    thread_local const QRegularExpression authorization = compile(kAuthorizationLine);
    thread_local const QRegularExpression keyValue = compile(kKeyValue);

    QString result = maskGroups(text, jsonString, {"value"});
    result = maskGroups(result, jsonNumber, {"value"});
    result = maskGroups(result, authorization, {"value"});
    return maskGroups(result, keyValue, {"quoted", "single", "value"});
}

}  // namespace velmora::logging
