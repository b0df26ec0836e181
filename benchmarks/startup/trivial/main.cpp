/*
 * Shows one 750 by 520 label window after calling FirstPaintProbe::installIfAsked, then runs the
 * event loop.
 */
#include "app/FirstPaintProbe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::FirstPaintProbe::installIfAsked(app);
    QLabel window(QStringLiteral("Hello"));
    window.resize(750, 520);
    window.show();
    return QApplication::exec();
}
