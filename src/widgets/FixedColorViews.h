#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// Views that only paint a fixed colour or shape; window layouts place them.
class FillView : public QWidget {
    Q_OBJECT
public:
    FillView(const QColor& color, QWidget* parent);
    QColor fillColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

class SplitView : public FillView {
    Q_OBJECT
public:
    explicit SplitView(QWidget* parent = nullptr);
};

class TopView : public FillView {
    Q_OBJECT
public:
    explicit TopView(QWidget* parent = nullptr);
};

class BackgroundView : public FillView {
    Q_OBJECT
public:
    explicit BackgroundView(QWidget* parent = nullptr);
};

class VideoView : public FillView {
    Q_OBJECT
public:
    explicit VideoView(QWidget* parent = nullptr);
};

// A box with a pointer on its right, light blue.
class ZoomView : public QWidget {
    Q_OBJECT
public:
    explicit ZoomView(QWidget* parent = nullptr);
    // The outline in widget coordinates (y down).
    QPolygonF outline() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A box with a pointer on its left, white.
class ZoonLeftView : public QWidget {
    Q_OBJECT
public:
    explicit ZoonLeftView(QWidget* parent = nullptr);
    QPolygonF outline() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora
