#pragma once

#include "widgets/BaseWindowController.h"

#include <QDialog>
#include <QPointer>
#include <QSize>

#include <functional>

namespace velmora {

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

protected:
    explicit PromptSheet(QSize contentSize, QObject* parent);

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
    QSize m_contentSize;
    qint64 m_num = 0;
    bool m_dismissed = false;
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
