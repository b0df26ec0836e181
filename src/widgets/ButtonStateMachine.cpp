/*
 * Turns pointer, click and enable events into state changes of a three-state button. Every change
 * goes through setButtonState, which keeps m_selected true exactly in state 3. Each event returns
 * the effects the widget must carry out.
 */
#include "widgets/ButtonStateMachine.h"

namespace velmora {

ButtonStateMachine::Outcome ButtonStateMachine::setButtonState(quint64 state)
{
    Outcome outcome;
    // Asking twice for state 2 changes the look only the first time; state 4 is refused.
    if (state > ButtonStateSelected || state == m_state)
        return outcome;
    m_state = state;
    m_selected = (state == ButtonStateSelected);
    outcome.lookChanged = true;
    return outcome;
}

ButtonStateMachine::Outcome ButtonStateMachine::setEnabled(bool enabled)
{
    m_buttonEnabled = enabled;
    // Disabling moves the button to state 3, so pressed() then ignores it.
    return setButtonState(enabled ? ButtonStateNormal : ButtonStateSelected);
}

ButtonStateMachine::Outcome ButtonStateMachine::pointerEntered()
{
    if (!m_buttonEnabled)
        return {};
    m_hover = true;
    return m_selected ? Outcome{} : setButtonState(ButtonStateHover);
}

ButtonStateMachine::Outcome ButtonStateMachine::pointerLeft()
{
    if (!m_buttonEnabled)
        return {};
    m_hover = false;
    return m_selected ? Outcome{} : setButtonState(ButtonStateNormal);
}

ButtonStateMachine::Outcome ButtonStateMachine::pressed(bool platformEnabled)
{
    if (!m_buttonEnabled || !platformEnabled || m_selected)
        return {};
    return setButtonState(ButtonStateHighlight);
}

ButtonStateMachine::Outcome ButtonStateMachine::released(bool platformEnabled)
{
    Outcome outcome;
    // A release on a button disabled by its own flag asks for the auth message and runs no action.
    if (!m_buttonEnabled) {
        outcome.postAuthMessage = true;
        return outcome;
    }
    if (!platformEnabled)
        return outcome;
    // With selection allowed and the pointer over the button, a release from state 0 moves to
    // state 3, and the next one moves back to 0.
    if (m_canSelected && m_hover) {
        // `selected` follows state 3, so toggling is a move to the other end.
        outcome = setButtonState(m_selected ? ButtonStateNormal : ButtonStateSelected);
    } else if (!m_selected) {
        outcome = setButtonState(ButtonStateNormal);
    }
    // The action runs on every release that gets past both enabled checks, even when the state did
    // not change.
    outcome.runAction = true;
    return outcome;
}

}  // namespace velmora
