/*
 * Draws a push button from four per-state looks and turns pointer events into inputs for a
 * ButtonStateMachine. Every answer from the machine goes through handle(), which reapplies a look,
 * posts the authorisation notice or schedules clicked(). applyLook() copies the chosen look into
 * m_shown, and paintEvent() draws from m_shown, the icon and the text alone.
 */
#include "widgets/ThreeStateButton.h"

#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "widgets/ColorHex.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmora {

namespace {

// The notification name posted when the machine asks for the authorisation notice in place of the
// action.
const QString kShowAuthMessage = QStringLiteral("show_auth_msg");

}  // namespace

ThreeStateButton::ThreeStateButton(QWidget* parent) : QPushButton(parent)
{
    // Defaults are indexed by state (normal, hover, pressed, selected); only the selected look has
    // a 2-pixel border and a different title colour.
    const std::array<double, 4> borderWidths{1, 1, 1, 2};
    const std::array<quint32, 4> borderColors{0xC4C5CC, 0xC4C5CC, 0xC4C5CC, 0x6482FA};
    const std::array<quint32, 4> titleColors{0x616266, 0x616266, 0x616266, 0x5574F2};
    const std::array<quint32, 4> backgrounds{0xF2F3FA, 0xF2F3FA, 0xE8E9EB, 0xE0E7FF};
    for (std::size_t i = 0; i < m_looks.size(); ++i) {
        m_looks[i].borderWidth = borderWidths[i];
        m_looks[i].borderColor = ColorHex::colorWithRGB(borderColors[i]);
        m_looks[i].titleColor = ColorHex::colorWithRGB(titleColors[i]);
        m_looks[i].backgroundColor = ColorHex::colorWithRGB(backgrounds[i]);
    }
    m_machine.setCanSelected(true);

    // All of the appearance comes from the looks; the toolkit draws no frame and takes no focus.
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    // Never clicked by the Return key of a dialog: every click goes through the rules above.
    setAutoDefault(false);
    // The shown title colour starts as the normal one, because setFontColor() changes it only once
    // a title exists.
    m_shown.titleColor = m_looks[0].titleColor;

    // A button made without a parent gets its first look on the ParentChange handled in
    // changeEvent().
    if (parent)
        applyLook(buttonState());
}

void ThreeStateButton::setButtonState(quint64 state)
{
    handle(m_machine.setButtonState(state));
}

void ThreeStateButton::setEnabled(bool enabled)
{
    handle(m_machine.setEnabled(enabled));
}

void ThreeStateButton::setCanSelected(bool canSelected)
{
    m_machine.setCanSelected(canSelected);
    applyLook(buttonState());
}

void ThreeStateButton::setHasBorder(bool hasBorder)
{
    m_hasBorder = hasBorder;
    applyLook(buttonState());
}

void ThreeStateButton::setTitle(const QString& title)
{
    setText(title);
    m_shown.titleColor = m_looks[0].titleColor;
    update();
}

void ThreeStateButton::applyLook(quint64 state)
{
    // States past the selected one are clamped to it, so any value indexes one of the four looks.
    const ButtonLook& look = m_looks.at(std::min<quint64>(state, ButtonStateSelected));

    // An image stays until another state's image replaces it.
    if (!look.image.isNull())
        m_defaultImage = look.image;
    // For example, if only setNormalImage() was called, the hover, pressed and selected states
    // keep showing that image.
    if (!m_defaultImage.isNull()) {
        m_shown.image = m_defaultImage;
        setIcon(QIcon(m_defaultImage));
        setIconSize(m_defaultImage.deviceIndependentSize().toSize());
    }

    setFontColor(look.titleColor);

    // Without a border the corners also go square, because the radius is reset along with the
    // width.
    if (m_hasBorder) {
        m_shown.cornerRadius = look.cornerRadius;
        m_shown.borderWidth = look.borderWidth;
        m_shown.borderColor = look.borderColor;
    } else {
        m_shown.cornerRadius = 0;
        m_shown.borderWidth = 0;
        m_shown.borderColor = QColor(Qt::transparent);
    }
    m_shown.backgroundColor = look.backgroundColor;
    update();
}

void ThreeStateButton::setFontColor(const QColor& color)
{
    // A button with no text keeps its previous title colour; setTitle() later resets it to the
    // normal one.
    if (!text().isEmpty() && m_shown.titleColor != color)
        m_shown.titleColor = color;
}

void ThreeStateButton::handle(const ButtonStateMachine::Outcome& outcome)
{
    if (outcome.lookChanged)
        applyLook(buttonState());
    if (outcome.postAuthMessage)
        NotificationCenter::defaultCenter().post(kShowAuthMessage);
    if (outcome.runAction) {
        // The action reaches its receivers on the next turn of the main loop, never during the release.
        Scheduler::shared().post(this, [this] { Q_EMIT clicked(false); });
    }
}

void ThreeStateButton::syncHover(bool inside)
{
    // Only real changes are reported, so the machine never sees two enters or two leaves in a row,
    // e.g. when a release lands inside after an enter already set hover.
    if (inside == m_machine.hover())
        return;
    handle(inside ? m_machine.pointerEntered() : m_machine.pointerLeft());
}

void ThreeStateButton::enterEvent(QEnterEvent* event)
{
    syncHover(true);
    event->accept();
}

void ThreeStateButton::leaveEvent(QEvent* event)
{
    syncHover(false);
    event->accept();
}

void ThreeStateButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // This marks that the press began here; move and release events act only while it is set.
    m_tracking = true;
    handle(m_machine.pressed(isEnabled()));
    event->accept();
}

void ThreeStateButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is a click like any other.
    mousePressEvent(event);
}

void ThreeStateButton::mouseMoveEvent(QMouseEvent* event)
{
    // While the button holds the pointer the toolkit sends no enter or leave; track them here.
    if (m_tracking)
        syncHover(rect().contains(event->position().toPoint()));
    event->accept();
}

void ThreeStateButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release with no matching left press here, such as one after a press that began elsewhere,
    // is passed on.
    if (event->button() != Qt::LeftButton || !m_tracking) {
        event->ignore();
        return;
    }
    m_tracking = false;
    // Whether the pointer is over the button is decided where it is released.
    syncHover(rect().contains(event->position().toPoint()));
    // Hover is synced first, so the machine decides the release using the pointer's final
    // position.
    handle(m_machine.released(isEnabled()));
    event->accept();
}

void ThreeStateButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        applyLook(buttonState());
    QPushButton::changeEvent(event);
}

void ThreeStateButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF bounds = rect();
    // The radius never exceeds half the shorter side: 16 on a 32×32 button gives a circle, and 20
    // would be cut to 16.
    const double radius = std::min({m_shown.cornerRadius, bounds.width() / 2, bounds.height() / 2});
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, m_shown.backgroundColor);

    // The border lies inside the bounds, following the corners.
    const double width = std::min({m_shown.borderWidth, bounds.width() / 2, bounds.height() / 2});
    if (width > 0 && m_shown.borderColor.alpha() > 0) {
        QPainterPath inner;
        // The border is the ring between the outer shape and a copy inset by the width; e.g.
        // radius 16 and width 1 leave an inner radius of 15.
        const double innerRadius = std::max(0.0, radius - width);
        inner.addRoundedRect(bounds.adjusted(width, width, -width, -width), innerRadius, innerRadius);
        painter.fillPath(shape.subtracted(inner), m_shown.borderColor);
    }

    // Image and title side by side, centred together; an image larger than the button shrinks.
    QSizeF imageSize;
    QPixmap image;
    if (!icon().isNull()) {
        image = icon().pixmap(iconSize(), devicePixelRatioF());
        imageSize = image.deviceIndependentSize();
        // The image is scaled down keeping its proportions; e.g. a 40×20 image on a 30×30 button
        // becomes 30×15.
        if (imageSize.width() > bounds.width() || imageSize.height() > bounds.height())
            imageSize.scale(bounds.size(), Qt::KeepAspectRatio);
    }
    const QString title = text();
    const QFontMetricsF metrics(font());
    const double titleWidth = title.isEmpty() ? 0.0 : metrics.horizontalAdvance(title);
    const double gap = (!image.isNull() && !title.isEmpty()) ? 4.0 : 0.0;
    // The content is centred as a whole: a 100-wide button with a 20-wide image, a 4-pixel gap and
    // a 40-wide title starts at 18, so the title begins at 42.
    double x = bounds.left() + (bounds.width() - imageSize.width() - gap - titleWidth) / 2;
    if (!image.isNull()) {
        const QRectF target(QPointF(x, bounds.top() + (bounds.height() - imageSize.height()) / 2), imageSize);
        painter.drawPixmap(target, image, QRectF(image.rect()));
        x += imageSize.width() + gap;
    }
    if (!title.isEmpty()) {
        painter.setPen(m_shown.titleColor);
        painter.setFont(font());
        // The text box is at least as wide as the title, so left alignment holds even when the
        // title is wider than the space left.
        painter.drawText(QRectF(x, bounds.top(), std::max(titleWidth, bounds.right() - x), bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }
}

}  // namespace velmora
