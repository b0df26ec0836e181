#pragma once

#include "widgets/BaseWindowController.h"

#include <QDialog>
#include <QPointer>
#include <QSize>

#include <functional>

namespace velmora {

class PromptView;

// The window of a prompt sheet: a frameless dialog, window-modal to its owner's window. Escape and
// the window manager's close ask the controller, which decides whether they cancel.
class SheetDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SheetDialog(std::function<void()> onReject) : m_onReject(std::move(onReject)) {}
    void reject() override
    {
        if (m_onReject)
            m_onReject();
    }

private:
    std::function<void()> m_onReject;
};

// Base of the four prompt sheets. A sheet is used once: filled, attached to its owner's window,
// answered (or taken away), dismissed. It deletes itself once dismissed and its answer reported,
// so owners keep it, if at all, in a QPointer.
class PromptSheet : public BaseWindowController {
    Q_OBJECT
public:
    // Loads the window if needed and opens it as a window-modal sheet centred on the owner's
    // window (never exec()). Without an owner window nothing is shown, the sheet goes away and
    // false is returned.
    bool beginSheet(QWidget* owner);

    bool isDismissed() const { return m_dismissed; }
    QDialog* dialog();

    qint64 num() const { return m_num; }
    void setNum(qint64 num) { m_num = num; }

    // Title and OK colour, kept for a view not built yet and shown at once on a loaded one.
    void setName(const QString& name);
    void setColor(const QString& color);
    QString name() const { return m_name; }

    // The sheet's own close control: dismiss and post "close_chat_window", in the sheet's
    // report order.
    void closeClick();

protected:
    // When a sheet reports its answer: once it is off screen, or while it is still shown.
    enum class ReportOrder { AfterDismiss, WhileShown };

    PromptSheet(QSize contentSize, QObject* parent, ReportOrder order = ReportOrder::AfterDismiss);

    // The text and the title icon; the sheets that take them as plain text make them public.
    void setContent(const QString& content);
    void setImageName(const QString& imageName);
    QString content() const { return m_content; }
    // Hands the texts set so far to a content view that has not loaded yet.
    void applyTexts(PromptView& view) const;

    // Answers once: takes the sheet off screen, runs `report` (before or after, by the sheet's
    // report order) and lets the sheet go. Does nothing on a sheet already dismissed.
    void answer(const std::function<void()>& report = {});

    std::unique_ptr<QWidget> makeWindow() override;
    void windowDidLoad() override;
    // The content view, built when the window loads; it must call its loadView() itself.
    virtual QWidget* makeContentView() = 0;
    // Escape or a close from the window manager. Default: nothing, the sheet stays.
    virtual void rejectRequested() {}

    // Takes the sheet off screen; later calls do nothing.
    void dismiss();
    // Deletes the sheet on a later turn of the event loop, once its answer is out.
    void release();

private:
    // The content view once the window has loaded.
    PromptView* loadedView() const;

    QSize m_contentSize;
    ReportOrder m_reportOrder;
    qint64 m_num = 0;
    bool m_dismissed = false;
    QString m_name;
    QString m_content;
    QString m_color;
    QString m_imageName;
};

// A delegate pointer that goes null when the delegate, if it is a QObject, is destroyed.
template <typename Delegate>
class DelegateRef {
public:
    void set(Delegate* delegate)
    {
        m_delegate = delegate;
        m_guard = dynamic_cast<QObject*>(delegate);
        m_guarded = !m_guard.isNull();
    }
    Delegate* get() const { return (m_guarded && m_guard.isNull()) ? nullptr : m_delegate; }

private:
    Delegate* m_delegate = nullptr;
    QPointer<QObject> m_guard;
    bool m_guarded = false;
};

}  // namespace velmora
