#pragma once

#include "widgets/ButtonStateMachine.h"

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QVariant>

#include <array>

namespace velmora {

// What one visual state of a three-state button looks like.
struct ButtonLook {
    double cornerRadius = 0;
    double borderWidth = 0;
    QColor borderColor;
    QColor titleColor;
    QColor backgroundColor;
    QPixmap image;
};

// The push button of every page and sheet: draws itself from four looks (normal, hover, pressed,
// selected), can toggle a selected state, and has an enabled flag of its own under which a click
// posts "show_auth_msg" instead of acting. Its clicked() signal is the action: it fires on the next
// turn of the main loop after the release of a click on an enabled button.
class ThreeStateButton : public QPushButton {
    Q_OBJECT
public:
    explicit ThreeStateButton(QWidget* parent = nullptr);

    // --- state ---
    void setButtonState(quint64 state);
    quint64 buttonState() const { return m_machine.buttonState(); }
    // The button's own enabled flag: true shows the normal look, false the selected look. The
    // toolkit's enabled flag (QWidget::setEnabled) is left as it is.
    void setEnabled(bool enabled);
    bool buttonEnabled() const { return m_machine.buttonEnabled(); }
    void setCanSelected(bool canSelected);
    bool canSelected() const { return m_machine.canSelected(); }
    void setHasBorder(bool hasBorder);
    bool hasBorder() const { return m_hasBorder; }
    bool isSelected() const { return m_machine.isSelected(); }
    bool hover() const { return m_machine.hover(); }

    // Sets the title and shows it in the normal title colour, whatever the current state.
    void setTitle(const QString& title);
    QString title() const { return text(); }

    // --- per-state looks: stored only; they show the next time a look is applied ---
    void setCornerNormalRadius(double r) { m_looks[0].cornerRadius = r; }
    void setCornerHoverRadius(double r) { m_looks[1].cornerRadius = r; }
    void setCornerHighlightRadius(double r) { m_looks[2].cornerRadius = r; }
    void setCornerSelectedRadius(double r) { m_looks[3].cornerRadius = r; }
    void setBorderNormalWidth(double w) { m_looks[0].borderWidth = w; }
    void setBorderHoverWidth(double w) { m_looks[1].borderWidth = w; }
    void setBorderHighlightWidth(double w) { m_looks[2].borderWidth = w; }
    void setBorderSelectedWidth(double w) { m_looks[3].borderWidth = w; }
    void setBorderNormalColor(const QColor& c) { m_looks[0].borderColor = c; }
    void setBorderHoverColor(const QColor& c) { m_looks[1].borderColor = c; }
    void setBorderHighlightColor(const QColor& c) { m_looks[2].borderColor = c; }
    void setBorderSelectedColor(const QColor& c) { m_looks[3].borderColor = c; }
    void setNormalColor(const QColor& c) { m_looks[0].titleColor = c; }
    void setHoverColor(const QColor& c) { m_looks[1].titleColor = c; }
    void setHighlightColor(const QColor& c) { m_looks[2].titleColor = c; }
    void setSelectedColor(const QColor& c) { m_looks[3].titleColor = c; }
    void setBackgroundNormalColor(const QColor& c) { m_looks[0].backgroundColor = c; }
    void setBackgroundHoverColor(const QColor& c) { m_looks[1].backgroundColor = c; }
    void setBackgroundHighlightColor(const QColor& c) { m_looks[2].backgroundColor = c; }
    void setBackgroundSelectedColor(const QColor& c) { m_looks[3].backgroundColor = c; }
    void setNormalImage(const QPixmap& image) { m_looks[0].image = image; }
    void setHoverImage(const QPixmap& image) { m_looks[1].image = image; }
    void setHighlightImage(const QPixmap& image) { m_looks[2].image = image; }
    void setSelectedImage(const QPixmap& image) { m_looks[3].image = image; }
    // The look configured for a state (0-3).
    const ButtonLook& look(quint64 state) const { return m_looks.at(state); }

    // What the button shows now: the look last applied, the title colour and the image.
    const ButtonLook& shownLook() const { return m_shown; }
    QColor titleColor() const { return m_shown.titleColor; }

    // Values a user keeps on the button.
    void setValue(double value) { m_value = value; }
    double value() const { return m_value; }
    void setObj(const QVariant& obj) { m_obj = obj; }
    QVariant obj() const { return m_obj; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLook(quint64 state);
    void setFontColor(const QColor& color);
    void handle(const ButtonStateMachine::Outcome& outcome);
    void syncHover(bool inside);

    ButtonStateMachine m_machine;
    std::array<ButtonLook, 4> m_looks;
    ButtonLook m_shown;
    QPixmap m_defaultImage;
    bool m_hasBorder = false;
    bool m_tracking = false;
    double m_value = 0;
    QVariant m_obj;
};

}  // namespace velmora
