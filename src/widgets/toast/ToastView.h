#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace velmora {

class PNLabel;

// One toast over its host: a dark rounded box that lets the pointer through.
class ToastView : public QWidget {
    Q_OBJECT
public:
    // A text toast: the label in 12-point white, centred and wrapping, in a box with an 8-point
    // margin, corner radius 4.
    static ToastView* text(QWidget* host, const QString& text);
    // An icon toast: 200 × 32, the icon at (10, 7) in 18 × 18, the text centred, corner radius 2.
    static ToastView* icon(QWidget* host, const QString& text, const QString& iconName);

    QString message() const { return m_message; }
    QLabel* label() const { return m_label; }
    QLabel* iconLabel() const { return m_iconLabel; }
    bool isHiding() const { return m_hiding; }

    // Fades out over the duration (0: at once), then deletes itself.
    void hideAnimated(int milliseconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToastView(QWidget* host, QString message, double cornerRadius);

    QString m_message;
    double m_cornerRadius;
    bool m_hiding = false;
    QLabel* m_label = nullptr;
    QLabel* m_iconLabel = nullptr;
    PNLabel* m_iconText = nullptr;
};

}  // namespace velmora
