/*
 * Builds the outgoing command frame from operator input, and reads that input from an inline JSON
 * argument or from a file. readCommandArgument yields a JSON object. buildCommandFrame either
 * takes it as a whole frame or wraps it, checks for a non-empty string cmd, then fills in the
 * routing members that are absent. Both functions report failure through an optional error string
 * and an empty result via fail.
 */
#include "CommandFrame.h"

#include <QFile>
#include <QJsonDocument>
#include <QUuid>

namespace velmora::standin {

namespace {

// Returns an uppercase UUID without braces; it is called separately for id and requestId, so the
// two differ within each frame.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Sets *error only when a pointer was given. Returning nullopt of T lets each caller write its
// failure as a single return statement.
template <typename T>
std::optional<T> fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

}  // namespace

std::optional<QJsonObject> buildCommandFrame(const QJsonObject& input, const QString& invigilatorId, QString* error)
{
    QJsonObject frame;
    // An input that carries playload is taken as a whole frame; any other object becomes the
    // playload of a new frame, e.g. {"cmd":"x"} gives {"playload":{"cmd":"x"}}.
    if (input.contains(QStringLiteral("playload"))) {
        if (!input.value(QStringLiteral("playload")).isObject())
            return fail<QJsonObject>(error, QStringLiteral("\"playload\" must be an object"));
        frame = input;
    } else {
        frame.insert(QStringLiteral("playload"), input);
    }
    const QJsonValue cmd = frame.value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd"));
    if (!cmd.isString() || cmd.toString().isEmpty())
        return fail<QJsonObject>(error, QStringLiteral("a command needs a non-empty \"cmd\""));

    // fill only adds a member the input left out, so a given id, senderRole or senderId is kept.
    const auto fill = [&frame](const QString& key, const QString& value) {
        if (!frame.contains(key))
            frame.insert(key, value);
    };
    fill(QStringLiteral("id"), newId());
    fill(QStringLiteral("method"), QStringLiteral("p2p"));
    fill(QStringLiteral("senderRole"), QStringLiteral("3"));
    fill(QStringLiteral("senderId"), invigilatorId);
    fill(QStringLiteral("requestId"), newId());
    return frame;
}

std::optional<QJsonObject> readCommandArgument(const QString& argument, QString* error)
{
    QByteArray text;
    // Leading whitespace is ignored only for this test; the untrimmed text is then parsed, and
    // JSON allows surrounding whitespace.
    if (argument.trimmed().startsWith('{')) {
        text = argument.toUtf8();
    } else {
        QFile file(argument);
        if (!file.open(QIODevice::ReadOnly))
            return fail<QJsonObject>(error, QStringLiteral("cannot read %1: %2").arg(argument, file.errorString()));
        text = file.readAll();
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // Arrays, scalars and parse failures all end here; for a well-formed non-object, parseError
    // holds no error text.
    if (!doc.isObject())
        return fail<QJsonObject>(error, QStringLiteral("the command is not a JSON object: %1").arg(parseError.errorString()));
    return doc.object();
}

}  // namespace velmora::standin
