#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTextDocument>
#include <QWidget>

namespace velmora::test {

// A left click at the centre of a widget: press and release, as the pointer would.
inline void clickCentre(QWidget* widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Whether the label draws its text as markup: rich text, or automatic and Qt takes it for rich text.
inline bool readsAsMarkup(const QLabel& label)
{
    return label.textFormat() == Qt::RichText
           || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// Where a test writes a picture for a look by eye: "screenshots/<name>" beside the test binary.
inline QString screenshotPath(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

}  // namespace velmora::test
