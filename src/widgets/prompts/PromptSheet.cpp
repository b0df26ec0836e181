/*
 * Runs the life of a prompt sheet. Texts are stored and forwarded to the content view once it
 * exists. windowDidLoad builds a frameless white dialog holding the subclass's content view,
 * beginSheet attaches it window-modally to an owner's window, and answer ends it. m_dismissed is
 * the single guard shared by beginSheet, dismiss and answer, so a sheet answers at most once, and
 * release then schedules its deletion.
 */
#include "widgets/prompts/PromptSheet.h"

#include "runtime/NotificationCenter.h"
#include "support/logging/Log.h"
#include "widgets/prompts/PromptView.h"

#include <QWindow>

namespace velmora {

PromptSheet::PromptSheet(QSize contentSize, QObject* parent, ReportOrder order)
    : BaseWindowController(parent), m_contentSize(contentSize), m_reportOrder(order)
{
}

// Null until windowDidLoad has set the content view, or if that view is not a PromptView; the
// setters then only store the value.
PromptView* PromptSheet::loadedView() const
{
    return qobject_cast<PromptView*>(contentView());
}

void PromptSheet::setName(const QString& name)
{
    m_name = name;
    if (PromptView* view = loadedView())
        view->setName(name);
}

void PromptSheet::setContent(const QString& content)
{
    m_content = content;
    if (PromptView* view = loadedView())
        view->setContent(content);
}

void PromptSheet::setColor(const QString& color)
{
    m_color = color;
    if (PromptView* view = loadedView())
        view->setColor(color);
}

void PromptSheet::setImageName(const QString& imageName)
{
    m_imageName = imageName;
    if (PromptView* view = loadedView())
        view->setImageName(imageName);
}

// Used on a view that has not loaded yet, where each setter only stores its value for loadView to
// show.
void PromptSheet::applyTexts(PromptView& view) const
{
    view.setImageName(m_imageName);
    view.setName(m_name);
    view.setContent(m_content);
    view.setColor(m_color);
}

std::unique_ptr<QWidget> PromptSheet::makeWindow()
{
    // The dialog's reject (Escape, window close) is routed to rejectRequested, so the subclass
    // decides rather than QDialog closing itself.
    return std::make_unique<SheetDialog>([this] { rejectRequested(); });
}

QDialog* PromptSheet::dialog()
{
    return static_cast<QDialog*>(window());
}

void PromptSheet::windowDidLoad()
{
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    // Like a sheet: no title bar and no close, minimise or zoom buttons; dragged by its background.
    w->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    w->setWindowTitle(QString());
    QPalette white = w->palette();
    white.setColor(QPalette::Window, Qt::white);
    w->setPalette(white);
    // The fixed size equal to m_contentSize keeps the sheet from being resized around its content
    // view.
    setContentView(makeContentView());
    setContentSize(m_contentSize);
    w->setFixedSize(m_contentSize);
}

bool PromptSheet::beginSheet(QWidget* owner)
{
    // owner may be any widget inside a window; the sheet attaches to that widget's top-level
    // window. A sheet already dismissed is refused and released the same way.
    QWidget* ownerWindow = owner ? owner->window() : nullptr;
    if (!ownerWindow || m_dismissed) {
        VLOG_WARN(QStringLiteral("prompt sheet %1 not shown: no window to attach to").arg(m_num));
        dismiss();
        release();
        return false;
    }
    QDialog* sheet = dialog();
    // Window-modal to the owner: its window becomes the sheet's transient parent.
    ownerWindow->winId();
    sheet->winId();
    sheet->windowHandle()->setTransientParent(ownerWindow->windowHandle());
    const QRect area = ownerWindow->frameGeometry();
    // Centres the sheet on the owner's frame: a 300 × 168 sheet over a frame centred at (500, 400)
    // moves to (350, 316).
    sheet->move(area.center() - QPoint(m_contentSize.width() / 2, m_contentSize.height() / 2));
    // A sheet dies with the window it is attached to, without an answer; one already answered
    // lives on until its answer is out.
    connect(ownerWindow, &QObject::destroyed, this, [this] { answer(); });
    // open() does not block, so beginSheet returns while the sheet is still shown.
    sheet->open();
    sheet->raise();
    sheet->activateWindow();
    return true;
}

void PromptSheet::dismiss()
{
    // Repeat calls return early, so close() runs only once.
    if (m_dismissed)
        return;
    m_dismissed = true;
    close();
}

void PromptSheet::release()
{
    // Deferred so that the report and any caller still on the stack finish before the object is
    // freed.
    deleteLater();
}

void PromptSheet::answer(const std::function<void()>& report)
{
    if (m_dismissed)
        return;
    // WhileShown reports and then dismisses, AfterDismiss dismisses and then reports; release
    // comes last in both cases.
    const bool reportFirst = m_reportOrder == ReportOrder::WhileShown;
    if (report && reportFirst)
        report();
    dismiss();
    if (report && !reportFirst)
        report();
    release();
}

void PromptSheet::closeClick()
{
    // Goes through answer, so nothing is posted on a sheet that is already dismissed.
    answer([] { NotificationCenter::defaultCenter().post(QStringLiteral("close_chat_window")); });
}

}  // namespace velmora
