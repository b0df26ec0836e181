#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;

namespace velmora {

// One row of the environment check: an icon and a text that turns from "will check" to
// "checking" to the result.
class CheckView : public QWidget {
    Q_OBJECT
public:
    // A row of the frame's size for the item, showing its will-check text and no icon.
    static CheckView* initWithFrame(const QRect& frame, const QString& name, QWidget* parent);
    // The item is being checked: spinner icon, checking text, highlighted.
    static void running(CheckView* row);
    // The item was found: error icon and found text.
    static void isExist(CheckView* row);
    // The item was not found: success icon and not-found text.
    static void isNoExist(CheckView* row);

    QString text() const;
    QColor textColor() const { return m_textColor; }
    // The icon shown, empty before the check starts.
    QString iconName() const { return m_iconName; }

private:
    CheckView(const QRect& frame, const QString& name, QWidget* parent);
    void display(const QString& iconName, const QString& text, const QColor& color);

    QLabel* m_icon;
    QLabel* m_text;
    QString m_iconName;
    QColor m_textColor;
};

}  // namespace velmora
