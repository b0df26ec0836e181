/*
 * Builds the check screen's texts for each item and the final summary. Program items follow a
 * template that is rewritten at each stage: a will-check text becomes the checking text, which
 * becomes the found or not-found text. Three local items have fixed texts, and a stage is looked
 * up from the exact checking text the previous step produced.
 */
#include "login/CheckTexts.h"

#include "environment/EnvironmentRules.h"

namespace velmora::checktexts {

namespace {

// One item's text for each stage of its row.
struct FixedTexts {
    QString item;
    QString willCheck;
    QString checking;
    QString found;
    QString notFound;
};

// The local items with texts of their own; every other item is a program and reads "是否运行".
const QList<FixedTexts>& fixedTexts()
{
    // The external-display item is not in this table, so its row texts come from the program
    // template.
    static const QList<FixedTexts> texts{
        {environment::kFreeSpaceItem, QStringLiteral("即将检测剩余存储空间大小"), QStringLiteral("正在检测剩余存储空间大小"),
         QStringLiteral("剩余存储空间小于500M"), QStringLiteral("剩余存储空间大于500M")},
        {environment::kVirtualMachineItem, QStringLiteral("即将检测程序是否运行在虚拟机中"),
         QStringLiteral("正在检测程序是否运行在虚拟机中"), QStringLiteral("已运行在虚拟机中"), QStringLiteral("未运行在虚拟机中")},
        {environment::kClockErrorItem, QStringLiteral("即将检测本地时间误差"), QStringLiteral("正在检测本地时间误差"),
         QStringLiteral("本地时间误差较大,请矫正"), QStringLiteral("本地时间误差正常")},
    };
    return texts;
}

// The lookup uses the exact checking text, so foundText and notFoundText only find a fixed entry
// when given checkingText's output.
const FixedTexts* fixedForChecking(const QString& checking)
{
    for (const FixedTexts& texts : fixedTexts())
        if (texts.checking == checking)
            return &texts;
    return nullptr;
}

}  // namespace

QString willCheckText(const QString& itemName)
{
    for (const FixedTexts& texts : fixedTexts())
        if (texts.item == itemName)
            return texts.willCheck;
    return QStringLiteral("即将检测是否运行%1").arg(itemName);
}

QString checkingText(const QString& willCheck)
{
    return QString(willCheck).replace(QStringLiteral("即将检测"), QStringLiteral("正在检测"));
}

QString foundText(const QString& checking)
{
    if (const FixedTexts* fixed = fixedForChecking(checking))
        return fixed->found;
    // For a program "X", the checking text "正在检测是否运行X" becomes "已运行X", and notFoundText gives
    // "未运行X".
    return QString(checking).replace(QStringLiteral("正在检测是否"), QStringLiteral("已"));
}

QString notFoundText(const QString& checking)
{
    if (const FixedTexts* fixed = fixedForChecking(checking))
        return fixed->notFound;
    return QString(checking).replace(QStringLiteral("正在检测是否"), QStringLiteral("未"));
}

QString summaryName(const QString& itemName)
{
    if (itemName == environment::kExternalDisplayItem || itemName == environment::kVirtualMachineItem)
        return itemName;
    if (itemName == environment::kClockErrorItem)
        return QStringLiteral("本地时间误差较大");
    if (itemName == environment::kFreeSpaceItem)
        return QStringLiteral("存储空间不足");
    // Every program item collapses into this one label, so the summary names it only once.
    return QStringLiteral("考试禁用软件");
}

QString summaryText(const QStringList& foundNames)
{
    // Duplicates are removed first, so ["A", "B", "A"] lists as "【A】/【B】". An empty list leaves
    // nothing between the sentence's two halves.
    QStringList distinct = foundNames;
    distinct.removeDuplicates();
    QString list;
    for (const QString& name : distinct)
        list = list.isEmpty() ? QStringLiteral("【%1】").arg(name) : QStringLiteral("%1/【%2】").arg(list, name);
    return QStringLiteral("系统检测到%1，请调整环境后重新进入").arg(list);
}

}  // namespace velmora::checktexts
