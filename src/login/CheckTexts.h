#pragma once

#include <QString>
#include <QStringList>

namespace velmora::checktexts {

// A row's text before its item is checked.
QString willCheckText(const QString& itemName);
// The text while it is being checked, derived from the will-check text.
QString checkingText(const QString& willCheck);
// The result texts, derived from the checking text.
QString foundText(const QString& checking);
QString notFoundText(const QString& checking);

// How the summary names a found item: every forbidden program under one name.
QString summaryName(const QString& itemName);
// "系统检测到【A】/【B】，请调整环境后重新进入" with each distinct name once, in first-found order.
QString summaryText(const QStringList& foundNames);

}  // namespace velmora::checktexts
