/*
 * Maps the exam window's page state, a closed flag plus a type number, to the exit confirmation:
 * kind, title, text, image and the number its answers carry back.
 */
#include "exam/ExitSheets.h"

namespace velmora {

ExitSheet exitSheetFor(bool isColsed, int couType)
{
    const QString tip = QStringLiteral("提示");
    const QString image = QStringLiteral("checking_strong2");
    using Kind = ExitSheet::Kind;
    // The flag wins over the type: stop_upload's (true, 2) gets this sheet, not the one-button one
    // below.
    if (isColsed)
        return {Kind::TwoButtons, tip, QStringLiteral("您确定要退出考试吗！"), image, 22};
    switch (couType) {
    // Only (false, 2), as start_upload sets it, gives one button, numbered 20.
    case 2:
        return {Kind::OneButton, QStringLiteral("无法关闭应用"), QStringLiteral("面试视频正在上传中，暂时无法关闭应用"), image,
                20};
    case 200:
        return {Kind::TwoButtons, tip, QStringLiteral("您是否确认退出系统"), image, 22};
    case 201:
        return {Kind::TwoButtons, tip,
                QStringLiteral("您是否确认退出系统，此操作将影响您模拟面试视频录制及模拟结果查看，谨慎操作"), image, 22};
    case 301:
        return {Kind::TwoButtons, tip,
                QStringLiteral("建议查看模拟结果后在退出，确保正式面试的顺利进行，您是否继续退出？"), image, 22};
    case 500:
        return {Kind::TwoButtons, tip,
                QStringLiteral("您还没有提交视频，是否确认退出系统，此操作将会影响您的面试成绩请谨慎操作"), image, 22};
    case 600:
        return {Kind::TwoButtons, tip, QStringLiteral("确认退出系统"), QStringLiteral("checking_strong3"), 22};
    default:
        return {Kind::TwoButtons, tip, QStringLiteral("确认退出系统"), image, 22};
    }
}

}  // namespace velmora
