/*
 * Reads a scenario JSON file into a Scenario. load() parses the file; fromJson() first rewrites
 * every relative time placeholder in the whole tree against the run's start time, then checks each
 * section's type and copies it into the fields. Absent or null sections are allowed and keep their
 * defaults. A wrong type, empty examinee names or a bad loginFailure code stop loading with a
 * reason in error.
 */
#include "Scenario.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace velmora::standin {

namespace {

std::optional<Scenario> fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

std::optional<qint64> placeholderValue(const QString& text, qint64 startMillis)
{
    // A placeholder is a sign, one to nine digits, a unit s, m, h or d, and an optional :s that
    // asks for seconds instead of milliseconds. Anything else, such as "5m" without a sign, stays
    // a text.
    static const QRegularExpression pattern(QStringLiteral(R"(^([+-])(\d{1,9})([smhd])(:s)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Seconds are the default unit, reached for 's'.
    qint64 unit = 1000;
    switch (match.captured(3).at(0).toLatin1()) {
    case 'm': unit = 60 * 1000; break;
    case 'h': unit = 60 * 60 * 1000; break;
    case 'd': unit = 24 * 60 * 60 * 1000; break;
    default: break;
    }
    // At most 999999999 days, about 8.6e16 ms, so the product stays within qint64.
    qint64 offset = match.captured(2).toLongLong() * unit;
    if (match.captured(1) == QLatin1String("-"))
        offset = -offset;
    const qint64 millis = startMillis + offset;
    // Example: start 1000000 and "+90m" give 1000000 + 5400000 = 6400000 ms, and "+90m:s" gives
    // 6400; the division truncates toward zero.
    return match.captured(4).isEmpty() ? millis : millis / 1000;
}

// An object member that must be an object when present.
bool readObject(const QJsonObject& root, const QString& key, QJsonObject* out, QString* error)
{
    const QJsonValue value = root.value(key);
    // An absent or null member succeeds and leaves *out as the caller set it up.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("\"%1\" must be an object").arg(key);
        return false;
    }
    *out = value.toObject();
    return true;
}

bool readText(const QJsonObject& root, const QString& key, QString* out, QString* error)
{
    const QJsonValue value = root.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        if (error)
            *error = QStringLiteral("\"%1\" must be a text").arg(key);
        return false;
    }
    *out = value.toString();
    return true;
}

}  // namespace

QJsonValue Scenario::resolveTimes(const QJsonValue& value, qint64 startMillis)
{
    // Any text value anywhere in the tree is tried, not only time fields; object keys are never
    // changed.
    if (value.isString()) {
        if (const auto resolved = placeholderValue(value.toString(), startMillis))
            return QJsonValue(*resolved);
        return value;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(resolveTimes(item, startMillis));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), resolveTimes(it.value(), startMillis));
        return out;
    }
    return value;
}

std::optional<Scenario> Scenario::load(const QString& path, qint64 startMillis, QString* error)
{
    QFile file(path);
    // Every error from load puts the file path in front of the reason.
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject())
        return fail(error, QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString()));
    QString why;
    auto scenario = fromJson(doc.object(), startMillis, &why);
    if (!scenario)
        return fail(error, QStringLiteral("%1: %2").arg(path, why));
    return scenario;
}

std::optional<Scenario> Scenario::fromJson(const QJsonObject& input, qint64 startMillis, QString* error)
{
    // Placeholders are resolved before any field is read, so a loginName of "+1d" would become a
    // number and then read as empty.
    const QJsonObject root = resolveTimes(input, startMillis).toObject();
    Scenario s;

    QJsonObject examinee;
    if (!readObject(root, QStringLiteral("examinee"), &examinee, error))
        return std::nullopt;
    // Names are trimmed, so values made only of whitespace count as empty and fail below.
    s.loginName = examinee.value(QStringLiteral("loginName")).toString().trimmed();
    s.invitationCode = examinee.value(QStringLiteral("invitationCode")).toString().trimmed();
    if (s.loginName.isEmpty() || s.invitationCode.isEmpty())
        return fail(error, QStringLiteral("\"examinee\" needs a non-empty \"loginName\" and \"invitationCode\""));
    if (!readObject(examinee, QStringLiteral("profile"), &s.profile, error))
        return std::nullopt;
    s.profile.remove(QStringLiteral("logintoken"));  // always generated

    QJsonObject failure;
    if (!readObject(root, QStringLiteral("loginFailure"), &failure, error))
        return std::nullopt;
    if (failure.contains(QStringLiteral("code"))) {
        const QJsonValue code = failure.value(QStringLiteral("code"));
        // A code given as text, or equal to 200, is refused.
        if (!code.isDouble() || code.toInt() == 200)
            return fail(error, QStringLiteral("\"loginFailure\".\"code\" must be a number other than 200"));
        s.loginFailureCode = code.toInt();
    }
    // The msg is optional and is read even when no code is given.
    if (!readText(failure, QStringLiteral("msg"), &s.loginFailureMsg, error))
        return std::nullopt;

    if (!readObject(root, QStringLiteral("version"), &s.version, error)
        || !readObject(root, QStringLiteral("exam"), &s.exam, error)
        || !readObject(root, QStringLiteral("storage"), &s.storage, error)
        || !readObject(root, QStringLiteral("messaging"), &s.messaging, error)
        || !readObject(root, QStringLiteral("face"), &s.face, error)
        || !readObject(root, QStringLiteral("secondView"), &s.secondView, error))
        return std::nullopt;
    s.messaging.remove(QStringLiteral("wsToken"));  // always generated

    // forbiddenSoftware is kept as the raw array; its items are not checked.
    const QJsonValue forbidden = root.value(QStringLiteral("forbiddenSoftware"));
    if (!forbidden.isUndefined() && !forbidden.isNull()) {
        if (!forbidden.isArray())
            return fail(error, QStringLiteral("\"forbiddenSoftware\" must be a list"));
        s.forbiddenSoftware = forbidden.toArray();
    }

    if (!readText(root, QStringLiteral("invigilatorId"), &s.invigilatorId, error)
        || !readText(root, QStringLiteral("examPageHost"), &s.examPageHost, error)
        || !readText(root, QStringLiteral("downloadHost"), &s.downloadHost, error)
        || !readText(root, QStringLiteral("storageEndpointTemplate"), &s.storageEndpointTemplate, error))
        return std::nullopt;

    QJsonObject replies;
    if (!readObject(root, QStringLiteral("replies"), &replies, error))
        return std::nullopt;
    for (auto it = replies.begin(); it != replies.end(); ++it) {
        if (!it.value().isObject())
            return fail(error, QStringLiteral("\"replies\".\"%1\" must be a reply object").arg(it.key()));
        QString path = it.key();
        // Leading slashes are stripped, so "//api/x" is stored under "api/x".
        while (path.startsWith('/'))
            path.remove(0, 1);
        s.replies.insert(path, it.value().toObject());
    }
    return s;
}

}  // namespace velmora::standin
