/*
 * Two stateless readers of the version reply map, used by both the upgrade view and its window
 * controller.
 */
#include "widgets/prompts/UpgradeContent.h"

#include "runtime/JsonRead.h"

#include <QJsonValue>

namespace velmora {

QString UpgradeContent::description(const QVariantMap& content)
{
    QString text = content.value(QStringLiteral("upgradeDesc")).toString();
    // This matches a literal backslash followed by n, not a newline character.
    text.replace(QStringLiteral("\\n"), QStringLiteral(" \r\n"));
    return text;
}

bool UpgradeContent::isForced(const QVariantMap& content)
{
    return json::integer(QJsonValue::fromVariant(content.value(QStringLiteral("force")))) == 1;
}

}  // namespace velmora
