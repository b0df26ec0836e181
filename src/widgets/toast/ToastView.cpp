/*
 * Builds and draws single toast widgets placed over a host widget. The factories text and icon
 * create a view through the private constructor, size it from ToastLayout and add child labels;
 * text toasts first measure the message against a box derived from the host size. paintEvent fills
 * a translucent rounded box beneath those children. hideAnimated ends a toast: it marks the view
 * as hiding, may fade it through an opacity effect, and finishes with deleteLater, so no pointer
 * to the view may be used after the hide completes.
 */
#include "widgets/toast/ToastView.h"

#include "util/TextMeasure.h"
#include "widgets/Icons.h"
#include "widgets/PNLabel.h"
#include "widgets/UiTheme.h"
#include "widgets/toast/ToastLayout.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace velmora {

namespace {
// Alpha 178 out of 255 makes the box partly see-through; paintEvent fills with this colour on
// every repaint.
const QColor kBox(0, 0, 0, 178);  // black at 70 %
}

ToastView::ToastView(QWidget* host, QString message, double cornerRadius)
    : QWidget(host), m_message(std::move(message)), m_cornerRadius(cornerRadius)
{
    // Clicks pass through to the widgets underneath, so a toast never blocks input on its host.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Together with the alpha fill, this keeps the area outside the rounded path transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

ToastView* ToastView::text(QWidget* host, const QString& text)
{
    auto* view = new ToastView(host, text, 4);
    const QFont font = ui::systemFont(12);
    const QSizeF hostSize = host->size();
    // The order matters: the box bounds the measurement, the label size comes from the measured
    // text, and the frame comes from the label size, so a longer message gives a larger frame, up
    // to the box.
    const QSizeF box = ToastLayout::textBox(hostSize);
    const QSizeF labelSize = ToastLayout::textLabelSize(TextMeasure::measure(text, font, box), box);
    const QRect frame = ToastLayout::textToastFrame(hostSize, labelSize).toAlignedRect();

    view->setGeometry(frame);
    view->m_label = new QLabel(view);
    // Toasts show server messages too: never read them as markup.
    view->m_label->setTextFormat(Qt::PlainText);
    view->m_label->setText(text);
    view->m_label->setFont(font);
    view->m_label->setWordWrap(true);
    view->m_label->setAlignment(Qt::AlignCenter);
    view->m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    const int margin = static_cast<int>(ToastLayout::kTextMargin);
    // The label is offset by the margin on both axes inside the frame.
    view->m_label->setGeometry(QRectF(QPointF(margin, margin), labelSize).toAlignedRect());
    return view;
}

ToastView* ToastView::icon(QWidget* host, const QString& text, const QString& iconName)
{
    auto* view = new ToastView(host, text, 2);
    view->setGeometry(ToastLayout::iconToastFrame(host->size()).toAlignedRect());

    view->m_iconLabel = new QLabel(view);
    view->m_iconLabel->setGeometry(10, 7, 18, 18);
    view->m_iconLabel->setAlignment(Qt::AlignCenter);
    // An unknown icon name leaves the icon label empty instead of failing, and the text is still
    // shown.
    if (icons::exists(iconName))
        view->m_iconLabel->setPixmap(icons::icon(iconName).pixmap(QSize(18, 18)));

    view->m_iconText = new PNLabel(view);
    view->m_iconText->setTextColor(Qt::white);
    view->m_iconText->setBackgroundColor(Qt::transparent);
    view->m_iconText->setTextAlignment(PNLabel::AlignmentCenter);
    view->m_iconText->setText(text);
    // The label sits 8 points above the lower edge, as drawn from the bottom up.
    view->m_iconText->setGeometry(0, static_cast<int>(ToastLayout::kIconToastHeight) - 8 - 24, 200, 24);
    return view;
}

void ToastView::hideAnimated(int milliseconds)
{
    // A repeated call while the view is already hiding returns here, so no second effect or
    // deleteLater is queued.
    if (m_hiding)
        return;
    m_hiding = true;
    // A zero or negative duration skips the fade and removes the toast at once.
    if (milliseconds <= 0) {
        hide();
        deleteLater();
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    // The animation is parented to the view, so it is destroyed together with the toast.
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(milliseconds);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Hiding and deletion wait for the fade's finished signal, so the toast stays visible while
    // its opacity goes from 1 to 0.
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    fade->start();
}

void ToastView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(box, kBox);
}

}  // namespace velmora
