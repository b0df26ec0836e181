/*
 * Picks the text for a flagged item by comparing its name, in a fixed order, against four special
 * item names. Any other name is treated as a running program and is put into a general text.
 * warningSheetText builds the sheet shown to the examinee; banText builds the report that also
 * carries the user name.
 */
#include "environment/WarningTexts.h"

#include "environment/EnvironmentRules.h"

namespace velmora::environment {

QString warningSheetText(const QString& itemName)
{
    if (itemName == kExternalDisplayItem)
        return QStringLiteral("系统检测到您连接了【%1】，请及时关闭，诚信考试。避免影响考试成绩").arg(itemName);
    if (itemName == kVirtualMachineItem)
        return QStringLiteral("系统检测到您正在【%1】中运行考试系统，请在物理机中运行考试系统，诚信考试。避免影响考试成绩")
            .arg(itemName);
    if (itemName == kFreeSpaceItem)
        return QStringLiteral("系统检测到您的剩余存储空间小于500M，请清理出足够的空间再试。避免影响考试成绩");
    if (itemName == kClockErrorItem)
        return QStringLiteral("系统检测到您的本地时间误差较大，请校正时间。");
    return QStringLiteral("系统检测到您开启违纪软件【%1】，请及时关闭，诚信考试。避免影响考试成绩").arg(itemName);
}

QString banText(const QString& userName, const QString& itemName)
{
    if (itemName == kExternalDisplayItem)
        return QStringLiteral("考生【%1】系统检测到您连接了【%2】").arg(userName, itemName);
    if (itemName == kVirtualMachineItem)
        return QStringLiteral("考生【%1】系统检测到您正在【%2】中运行考试系统").arg(userName, itemName);
    // The storage and clock texts take only the user name; itemName is not inserted.
    if (itemName == kFreeSpaceItem)
        return QStringLiteral("考生【%1】系统检测到您的剩余存储空间小于500M").arg(userName);
    if (itemName == kClockErrorItem)
        return QStringLiteral("考生【%1】系统检测到您的本地时间误差较大").arg(userName);
    return QStringLiteral("考生【%1】系统检测到您开启违纪软件【%2】").arg(userName, itemName);
}

}  // namespace velmora::environment
