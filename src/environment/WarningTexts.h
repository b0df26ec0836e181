#pragma once

#include <QString>

namespace velmora::environment {

// Text of the warning sheet for a flagged item.
QString warningSheetText(const QString& itemName);
// Text of the "ban" report to the invigilators for a flagged item of an examinee.
QString banText(const QString& userName, const QString& itemName);

}  // namespace velmora::environment
