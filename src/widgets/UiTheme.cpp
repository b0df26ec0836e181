/*
 * Sets up the fonts and palette every window uses. The family list puts the system font first and
 * the Chinese-capable family last. The PingFang names the pages request are substituted, font
 * sizes are set in pixels, and the palette is computed once.
 */
#include "widgets/UiTheme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>
#include <memory>

namespace velmora::ui {

namespace {

const QString kChineseFamily = QStringLiteral("WenQuanYi Micro Hei");

}  // namespace

QStringList defaultFontFamilies()
{
    QStringList families;
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // An empty system family, or one equal to the Chinese family, is skipped, so the Chinese
    // family appears only once.
    if (!general.isEmpty() && general != kChineseFamily)
        families << general;
    families << kChineseFamily;
    return families;
}

void applyDefaultFont(QApplication& app)
{
    // Pages ask for the PingFang family by name; route it to the installed Chinese-capable family.
    const QStringList families = defaultFontFamilies();
    for (const char* name : {"PingFangSC", "PingFang SC", "PingFangSC-Regular", "PingFangSC-Medium",
                             "PingFangSC-Semibold"})
        QFont::insertSubstitutions(QString::fromLatin1(name), families);

    QFont font = app.font();
    font.setFamilies(families);
    app.setFont(font);
}

QFont systemFont(double points)
{
    QFont font = QApplication::font();
    font.setFamilies(defaultFontFamilies());
    // The size is rounded to whole pixels and never goes below 1: 0.3 points gives 1 pixel, and
    // 13.6 gives 14.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    return font;
}

QPalette lightPalette()
{
    // The palette is built once; if the Fusion style cannot be created, a plain light-grey palette
    // is used.
    static const QPalette palette = [] {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion ? fusion->standardPalette() : QPalette(QColor(0xEC, 0xEC, 0xEC));
    }();
    return palette;
}

}  // namespace velmora::ui
