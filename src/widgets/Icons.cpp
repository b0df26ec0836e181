/*
 * Loads named icons from SVG files in the Qt resources at ":/icons/<name>.svg", either as a pixmap
 * rendered once at the screen's pixel ratio or as a QIcon whose engine renders the SVG again for
 * every size asked. The resources are registered on the first call to exists(), which load() and
 * icon() both go through for any non-empty name.
 */
#include "widgets/Icons.h"

#include "support/logging/Log.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

// Resources live in a static library: make sure they are linked in and registered.
static void registerIconResources()
{
    // A function-local static is initialised once, even across threads, so the resources are
    // registered only on the first call; the function sits outside the namespace because
    // Q_INIT_RESOURCE cannot be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace velmora::icons {

namespace {

QString pathOf(const QString& name)
{
    // For example "tips" gives ":/icons/tips.svg".
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

QPixmap render(QSvgRenderer& renderer, const QSize& size, qreal ratio)
{
    // The pixmap is allocated in device pixels (16x16 at ratio 2 gives 32x32) and then tagged with
    // the ratio, so layouts still see it as 16x16; the renderer fills the whole pixmap.
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Renders the SVG afresh for every size asked, so icons stay sharp when scaled.
class SvgIconEngine final : public QIconEngine {
public:
    explicit SvgIconEngine(QString path) : m_path(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // A fresh renderer for each call: nothing is cached, so every size is drawn from the SVG
        // itself.
        QSvgRenderer renderer(m_path);
        renderer.render(painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QSvgRenderer renderer(m_path);
        return render(renderer, size, 1.0);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QSvgRenderer renderer(m_path);
        // The SVG's own size fitted into the asked size, keeping its shape: a 24x16 icon asked at
        // 32x32 reports 32x21.
        return renderer.defaultSize().scaled(size, Qt::KeepAspectRatio);
    }
    QIconEngine* clone() const override { return new SvgIconEngine(m_path); }
    QString key() const override { return QStringLiteral("velmora-svg"); }

private:
    QString m_path;
};

}  // namespace

bool exists(const QString& name)
{
    registerIconResources();
    return !name.isEmpty() && QFile::exists(pathOf(name));
}

QPixmap load(const QString& name, const QSize& size)
{
    if (name.isEmpty())
        return {};
    if (!exists(name)) {
        VLOG_WARN(QStringLiteral("icon not found: %1").arg(name));
        return {};
    }
    QSvgRenderer renderer(pathOf(name));
    if (!renderer.isValid()) {
        VLOG_WARN(QStringLiteral("icon unreadable: %1").arg(name));
        return {};
    }
    const QSize target = size.isEmpty() ? renderer.defaultSize() : size;
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return render(renderer, target, ratio);
}

QIcon icon(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (!exists(name)) {
        VLOG_WARN(QStringLiteral("icon not found: %1").arg(name));
        return {};
    }
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new SvgIconEngine(pathOf(name)));
}

}  // namespace velmora::icons
