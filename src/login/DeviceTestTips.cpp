/*
 * Builds the tips of a device page: a framed one-line hint near the bottom, and a framed advice
 * panel with a title, the advice text and a × close button. Every widget is created under the
 * page, so the page owns them. The panel is hidden and raised, so when the wizard shows it, it
 * sits above the page's existing elements. The close button is returned unconnected for the caller
 * to wire.
 */
#include "login/DeviceTestTips.h"

#include "login/PageParts.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QLabel>
#include <QWidget>

namespace velmora {

namespace {

QWidget* framedView(const char* name, const QRect& frame, QWidget* parent)
{
    return pageparts::styledView(
        name, frame,
        QStringLiteral("background-color: white; border: 0.5px solid rgb(229,230,235); border-radius: 6px;"), parent);
}

QLabel* tipText(const QString& text, const QRect& frame, QWidget* parent)
{
    QLabel* label = pageparts::textLabel(text, frame, 12, QColor(78, 89, 105), parent);
    // Word wrap lets the hint and the advice break across lines inside their frames.
    label->setWordWrap(true);
    return label;
}

}  // namespace

DeviceTestTips DeviceTestTips::build(QWidget* page, const QString& advice)
{
    DeviceTestTips tips;
    tips.tip1View = framedView("tip1View", QRect(60, 252, 520, 36), page);
    tipText(QStringLiteral("检测前请关闭其他正在使用该设备的程序。"), QRect(12, 0, 496, 36), tips.tip1View);

    tips.tip2View = framedView("tip2View", QRect(120, 60, 400, 150), page);
    // The advice is 368 wide inside the 400-wide panel, leaving 16 px on each side.
    tipText(advice, QRect(16, 36, 368, 100), tips.tip2View);
    auto* title = tipText(QStringLiteral("检测提示"), QRect(16, 8, 300, 24), tips.tip2View);
    title->setFont(ui::systemFont(14));

    tips.closeButton = new ThreeStateButton(tips.tip2View);
    // The 24 px close button spans x 364 to 388, 12 px in from the panel's right edge.
    tips.closeButton->setGeometry(364, 8, 24, 24);
    tips.closeButton->setFont(ui::systemFont(14));
    tips.closeButton->setTitle(QStringLiteral("×"));
    tips.closeButton->setCanSelected(false);
    tips.closeButton->setEnabled(true);
    tips.tip2View->hide();
    // Raising puts the panel above the page's elements that already exist.
    tips.tip2View->raise();
    return tips;
}

}  // namespace velmora
