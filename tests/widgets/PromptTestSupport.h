#pragma once

#include "common/WidgetTesting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace velmora::testing {

using test::clickCentre;

inline void pressEscape(QWidget* widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Runs deleteLater() requests.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes a picture of the widget under the test binary's folder, for a look by eye.
inline bool saveScreenshot(QWidget* widget, const QString& name)
{
    return widget->grab().save(test::screenshotPath(name + QStringLiteral(".png")));
}

}  // namespace velmora::testing
