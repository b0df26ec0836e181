/*
 * Shows the client's modal sheets and handles their OK buttons through delegate callbacks. General
 * alerts use `PopWindowController`, and permission prompts use `PopWindowController3`. The number
 * given to a sheet chooses what OK does. On a general sheet, 1 is fatal and starts a once-a-second
 * countdown that ends in `quitNow`, 3 posts a notification, and numbers above 10 go to the
 * `monitorWalk` hook. A permission prompt takes its texts and settings-pane link from
 * `permissionPrompt`, and its OK opens that pane. Each hook (window, terminate, `monitorWalk`) is
 * optional and checked before use.
 */
#include "app/AlertPresenter.h"

#include "platform/settingspane/SettingsPaneOpener.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "widgets/prompts/PopWindowController.h"
#include "widgets/prompts/PopWindowController3.h"

#include <QDialog>
#include <QWidget>

using namespace std::chrono_literals;

namespace velmora {

namespace {

constexpr auto kSheetColor = "165DFF";

}  // namespace

AlertPresenter::PermissionPrompt AlertPresenter::permissionPrompt(qint64 num)
{
    // 3 chooses screen recording and 2 the camera. Every other number, 1, 0 and negatives
    // included, gets the microphone texts.
    switch (num) {
    case 3:
        return {"允许Velmora打开您的录屏权限",
                "系统进行远程监控需要录屏权限。可前往电脑系统“设置-隐私与安全性-录屏”中开启权限并重启Velmora系统。",
                "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"};
    case 2:
        return {"允许Velmora访问您的摄像头",
                "系统进行远程监控需要使用您的摄像头。可前往电脑系统“设置-隐私与安全性-摄像头”权限中开启设备权限并重启Velmora系统。",
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"};
    default:
        return {"允许Velmora访问您的麦克风",
                "系统远程监控需要使用您的麦克风。可前往电脑系统“设置-隐私与安全性-麦克风”权限中开启设备权限并重启Velmora系统。",
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"};
    }
}

AlertPresenter::AlertPresenter(Hooks hooks, platform::SettingsPaneOpener& panes, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_panes(panes)
{
}

void AlertPresenter::showAlert(const QString& title, const QString& content, const QString& imageName, qint64 num)
{
    // The sheet is parented to the presenter. `m_popVC` keeps only the latest general sheet, and
    // it is the only one `quitNow` closes.
    auto* sheet = new PopWindowController(this);
    m_popVC = sheet;
    sheet->setDelegate(this);
    sheet->setName(title);
    sheet->setContent(content);
    sheet->setImageName(imageName);
    sheet->setColor(QString::fromLatin1(kSheetColor));
    sheet->setNum(num);
    // Without a window the sheet is not shown, but a fatal alert still ends the client.
    sheet->beginSheet(m_hooks.window ? m_hooks.window() : nullptr);
    if (num == 1)
        djsExit(kExitCountdownSeconds);
}

void AlertPresenter::djsExit(qint64 secondsLeft)
{
    // Each step shows the seconds left, then calls itself one second later with one less. Starting
    // from 3, the sheet shows 3, 2, 1 and 0, and at 0 the client quits.
    if (m_popVC)
        m_popVC->daojishi(secondsLeft);
    if (secondsLeft <= 0) {
        quitNow();
        return;
    }
    Scheduler::shared().after(1s, this, [this, secondsLeft] { djsExit(secondsLeft - 1); });
}

void AlertPresenter::popWindowOkBtnClick(qint64 num)
{
    // OK on a fatal sheet quits at once instead of waiting for the countdown.
    if (num == 1) {
        quitNow();
    } else if (num == 3) {
        NotificationCenter::defaultCenter().post(QStringLiteral("djs_dianji_ok"));
    } else if (num > 10 && m_hooks.monitorWalk) {
        m_hooks.monitorWalk(num);
    }
}

void AlertPresenter::showPermissionPrompt(qint64 num)
{
    const PermissionPrompt texts = permissionPrompt(num);
    auto* sheet = new PopWindowController3(this);
    m_pop3VC = sheet;
    sheet->setDelegate(this);
    sheet->setName(texts.title);
    sheet->setContent(texts.content);
    sheet->setImageName(QString());
    sheet->setColor(QString::fromLatin1(kSheetColor));
    sheet->setNum(num);
    sheet->beginSheet(m_hooks.window ? m_hooks.window() : nullptr);
}

void AlertPresenter::pop3WindowButtonOkBtnClick(qint64 num)
{
    // Only 1–3 open a pane, and 1 opens the microphone pane, as in `permissionPrompt`.
    if (num >= 1 && num <= 3)
        m_panes.open(permissionPrompt(num).pane);
}

void AlertPresenter::quitNow()
{
    // The latest general sheet is closed and the main window hidden before `terminate` runs. Any
    // step whose sheet, window or hook is missing is skipped.
    if (m_popVC)
        m_popVC->closeWin();
    if (QWidget* window = m_hooks.window ? m_hooks.window() : nullptr)
        window->hide();
    if (m_hooks.terminate)
        m_hooks.terminate();
}

}  // namespace velmora
