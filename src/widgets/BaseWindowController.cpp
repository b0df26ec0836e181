#include "widgets/BaseWindowController.h"

#include "widgets/UiTheme.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace velmora {

BaseWindowController::BaseWindowController(QObject* parent) : QObject(parent) {}

BaseWindowController::~BaseWindowController()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

QWidget* BaseWindowController::window()
{
    if (!m_window && !m_loading) {
        m_loading = true;
        m_window = makeWindow();
        if (!m_window)
            m_window = std::make_unique<QWidget>();
        m_window->setWindowFlag(Qt::Window, true);
        m_window->installEventFilter(this);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        windowDidLoad();
        m_loaded = true;
        m_loading = false;
    }
    return m_window.get();
}

void BaseWindowController::showWindow()
{
    QWidget* w = window();
    w->show();
    w->raise();
    w->activateWindow();
}

void BaseWindowController::close()
{
    if (m_window)
        m_window->hide();
}

void BaseWindowController::setContentView(QWidget* view)
{
    QWidget* w = window();
    if (m_content == view)
        return;
    if (m_content) {
        w->layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = view;
    if (view) {
        view->setParent(w);
        w->layout()->addWidget(view);
        view->show();
    }
}

void BaseWindowController::setContentSize(const QSize& size)
{
    window()->resize(size);
}

std::unique_ptr<QWidget> BaseWindowController::makeWindow()
{
    return std::make_unique<QWidget>();
}

void BaseWindowController::windowDidLoad()
{
    // Linux window managers draw their own title bar; the window keeps it, on the light look.
    m_window->setPalette(ui::lightPalette());
    m_window->setAutoFillBackground(true);
    m_movableByBackground = true;
}

bool BaseWindowController::movesItself() const
{
    // A window without the manager's frame (the kiosk lock's) follows the pointer itself while the
    // button is held. Under the lock the manager's move would need the keyboard, which the lock
    // holds: most managers then refuse it, and kwin starts one that follows the pointer with no
    // button held. Wayland lets no client place its own window.
    // The lock sets these on the window's handle, not on the widget.
    const QWindow* handle = m_window->windowHandle();
    return handle && handle->flags().testFlag(Qt::FramelessWindowHint)
           && !(handle->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized))
           && !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool BaseWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window.get() || !m_movableByBackground)
        return QObject::eventFilter(watched, event);

    // Presses that no control took travel up to the window: those drag it.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        QWindow* handle = m_window->windowHandle();
        if (!movesItself() && handle && handle->startSystemMove())
            return true;
        m_dragging = true;
        m_dragOffset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_window->move(mouse->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velmora
