#pragma once

#include "runtime/NotificationCenter.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;

namespace velmora {

class ThreeStateButton;

// What the speaker, microphone and camera test pages share: the confirm and skip buttons, the
// device pop-up, the error banner, the button looks, the permission hint on a click of a closed
// button, the tips of the microphone and camera pages, and the behaviour log of the examinee's answer. A page is "left" once answered; what
// arrives after that (a volume, a device list) changes nothing.
class DeviceTestFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;

    ~DeviceTestFrame() override;

    // Element access, named as the layout names them.
    ThreeStateButton* okButton() const { return m_okButton; }
    ThreeStateButton* noButton() const { return m_noButton; }
    ThreeStateButton* tipsBtn() const { return m_tipsBtn; }
    QComboBox* devicePopUp() const { return m_devicePopUp; }
    QWidget* tip3View() const { return m_tip3View; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* nameField() const { return m_nameField; }
    bool isLeft() const { return m_left; }
    // The one-line hint and the advice panel of a page with tips; null on a page without them.
    QWidget* tip1View() const { return m_tip1View; }
    QWidget* tip2View() const { return m_tip2View; }
    // The wizard's tips action shows the advice panel; its close hides it. Pages without tips ignore both.
    void settingTips2View();
    void closeClick();

    // The page's copy of the button style: colours as 0-255 triples, left out where not given.
    static void settingsButton(ThreeStateButton* button, std::optional<QColor> title, std::optional<QColor> back,
                               std::optional<QColor> border, double radius);

protected:
    DeviceTestFrame(const QString& deviceCaption, QWidget* parent);

    // The hint shown for a click on a closed button; empty shows none.
    virtual QString authHint() const = 0;
    // The two answers.
    virtual void okClick() = 0;
    virtual void cannotListenedClick() = 0;

    void styleNoButton();
    void openOkButton();
    void closeOkButton();
    void styleTip3View();
    void styleTipsBtn();
    void showBanner(const QString& text);
    void hideBanner();
    // Shows the device names in list order.
    void fillPopUp(const QStringList& names);

    void observeAuthMessages();
    void stopObservingAuthMessages();
    // Marks the page answered: later volumes and device lists are dropped.
    void markLeft() { m_left = true; }
    // The one-line hint and the advice panel (hidden until the wizard's tips action).
    void buildTips(const QString& advice);
    // The examinee's answer, taken once: the page is marked left and stops its permission hint, goOn()
    // hands over to the wizard (which may take the page away), then the answer is logged.
    void takeAnswer(const QString& status, const QString& desc);
    virtual void goOn() {}
    // "client_env_check" behaviour log of the answer.
    static void sendBehaviourLog(const QString& status, const QString& desc);

    // Laid out per page.
    void placeAnswerButtons(const QRect& okFrame, const QRect& noFrame, const QRect& tipsFrame);

private:
    void showAuthHint();

    ThreeStateButton* m_okButton;
    ThreeStateButton* m_noButton;
    ThreeStateButton* m_tipsBtn;
    QComboBox* m_devicePopUp;
    QWidget* m_tip3View;
    QLabel* m_nameLabel;
    QLabel* m_nameField;
    QWidget* m_tip1View = nullptr;
    QWidget* m_tip2View = nullptr;
    ObserverToken m_authObserver;
    bool m_left = false;
};

}  // namespace velmora
