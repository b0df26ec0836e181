#pragma once

#include "widgets/prompts/PopWindowController.h"
#include "widgets/prompts/PopWindowController3.h"
#include "widgets/prompts/PromptDelegates.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace velmora {

namespace platform {
class SettingsPaneOpener;
}

// The delegate's alert and permission sheets on the window that carries the flow. An alert's num
// decides what its OK does: 1 quits (also after a 10 s countdown), 3 reloads the countdown page,
// above 10 continues the environment monitor's walk; the rest only close.
class AlertPresenter final : public QObject, public PopWindowControllerDelegate, public PopWindowController3Delegate {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QWidget*()> window;         // the current flow window, or null
        std::function<void()> terminate;          // quits; windows cannot refuse it
        std::function<void(qint64)> monitorWalk;  // OK of a monitor warning (num above 10); the monitor paces its walk
    };

    AlertPresenter(Hooks hooks, platform::SettingsPaneOpener& panes, QObject* parent = nullptr);

    void showAlert(const QString& title, const QString& content, const QString& imageName, qint64 num);
    void showPermissionPrompt(qint64 num);

    // Title, text and settings pane of a permission prompt: 3 screen recording, 2 camera, else microphone.
    struct PermissionPrompt {
        QString title;
        QString content;
        QString pane;
    };
    static PermissionPrompt permissionPrompt(qint64 num);
    // One step of the exit countdown: shows n on the current sheet; at 0 quits.
    void djsExit(qint64 secondsLeft);

    void popWindowOkBtnClick(qint64 num) override;
    void pop3WindowButtonOkBtnClick(qint64 num) override;

    PopWindowController* popVC() const { return m_popVC; }
    PopWindowController3* pop3VC() const { return m_pop3VC; }

    static constexpr qint64 kExitCountdownSeconds = 10;

private:
    void quitNow();

    Hooks m_hooks;
    platform::SettingsPaneOpener& m_panes;
    QPointer<PopWindowController> m_popVC;
    QPointer<PopWindowController3> m_pop3VC;
};

}  // namespace velmora
