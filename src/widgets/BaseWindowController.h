#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include <memory>

class QWidget;

namespace velmora {

// Common base of every window controller: owns one top-level window, builds it on first use and
// runs windowDidLoad() once on it. Subclasses override makeWindow() for a window of their own type
// (a dialog, a sheet) and windowDidLoad() for their set-up, calling the base first.
class BaseWindowController : public QObject {
    Q_OBJECT
public:
    explicit BaseWindowController(QObject* parent = nullptr);
    ~BaseWindowController() override;

    // The window, built and set up on the first call.
    QWidget* window();
    bool isWindowLoaded() const { return m_loaded; }

    // Shows the window, raised and active.
    void showWindow();
    // Hides the window; it stays alive with its controller.
    void close();

    // Replaces the window's content; the window owns the view and deletes the one it replaces.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return m_content; }
    // Resizes the window so its content area has this size.
    void setContentSize(const QSize& size);

    // Whether a press on the window background (anywhere no control takes the press) drags the window.
    void setMovableByWindowBackground(bool movable) { m_movableByBackground = movable; }
    bool isMovableByWindowBackground() const { return m_movableByBackground; }

    bool banScreenshot() const { return m_banScreenshot; }
    void setBanScreenshot(bool ban) { m_banScreenshot = ban; }

protected:
    // Builds the bare window. Default: a plain top-level widget.
    virtual std::unique_ptr<QWidget> makeWindow();
    // Runs once right after the window is built: light look, movable by its background.
    virtual void windowDidLoad();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a drag by the background moves the window itself rather than asking the manager.
    bool movesItself() const;

    std::unique_ptr<QWidget> m_window;
    QPointer<QWidget> m_content;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_banScreenshot = false;
    bool m_movableByBackground = false;
    // The window's own drag: a frameless one, or when the window system cannot move it.
    bool m_dragging = false;
    QPoint m_dragOffset;
};

}  // namespace velmora
