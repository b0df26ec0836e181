#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora {

// JSON texts for log lines and back. Safe from any thread.
class JsonText {
public:
    // Pretty-printed UTF-8 JSON of an object or array; empty for anything else.
    static QString pretty(const QJsonValue& value);
    // pretty() with every line break removed.
    static QString singleLine(const QJsonValue& value);
    // Parses an object or array; on an error writes "json解析失败：<reason>" to the console and
    // gives none.
    static std::optional<QJsonValue> parse(const QString& text);
};

}  // namespace velmora
