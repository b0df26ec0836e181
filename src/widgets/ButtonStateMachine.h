#pragma once

#include <QtGlobal>

namespace velmora {

// Visual states of a three-state button.
enum ButtonState : quint64 {
    ButtonStateNormal = 0,
    ButtonStateHover = 1,
    ButtonStateHighlight = 2,
    ButtonStateSelected = 3,
};

// The pointer and click rules of a three-state button, apart from any widget. Each event answers
// what the widget has to do: apply the look of the (new) state, post "show_auth_msg", run the action.
class ButtonStateMachine {
public:
    struct Outcome {
        bool lookChanged = false;
        bool postAuthMessage = false;
        bool runAction = false;
    };

    Outcome pointerEntered();
    Outcome pointerLeft();
    // `platformEnabled` is the toolkit's own enabled flag of the button.
    Outcome pressed(bool platformEnabled);
    Outcome released(bool platformEnabled);

    // The button's own enabled flag: enabled shows normal, disabled shows the selected look.
    Outcome setEnabled(bool enabled);
    // Moves to a state (0-3); the same state, or one out of range, changes nothing.
    Outcome setButtonState(quint64 state);

    void setCanSelected(bool canSelected) { m_canSelected = canSelected; }

    bool canSelected() const { return m_canSelected; }
    bool isSelected() const { return m_selected; }
    bool buttonEnabled() const { return m_buttonEnabled; }
    bool hover() const { return m_hover; }
    quint64 buttonState() const { return m_state; }

private:
    bool m_canSelected = true;
    bool m_selected = false;
    bool m_buttonEnabled = false;
    bool m_hover = false;
    quint64 m_state = ButtonStateNormal;
};

}  // namespace velmora
