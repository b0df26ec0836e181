/*
 * Paints the combo box over a faint black fill and always adds the sunken state, so the style
 * draws it pressed; then it draws the label.
 */
#include "widgets/MyPopUpButtonCell.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace velmora {

MyPopUpButtonCell::MyPopUpButtonCell(QWidget* parent) : QComboBox(parent) {}

void MyPopUpButtonCell::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    // The alpha is 0.05 × 255 = 12.75, rounded to 13.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(0.05 * 255)));

    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.state |= QStyle::State_Sunken;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace velmora
