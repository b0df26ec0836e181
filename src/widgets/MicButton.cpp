/*
 * A push button whose right click opens a pop-up menu holding a small panel: captions, edits for
 * the button text and the alternate title, and cancel and save buttons. While the menu is open,
 * m_menuItemAry holds guarded pointers to the menu, the title edit and the alternate-title edit,
 * in that order. OKButton reads the two edits back by those positions, and closeEditor closes the
 * menu and empties the list. Only one editor exists at a time, because openEditor closes any
 * earlier one first.
 */
#include "widgets/MicButton.h"

#include "support/logging/Log.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidgetAction>

namespace velmora {

namespace {

constexpr int kPanelHeight = 80;

// Places a child from a frame given with y counting up from the panel's bottom.
void place(QWidget* child, int x, int y, int w, int h)
{
    // Flips y to Qt's top-down coordinates: y 58 and height 20 give a top of 80 - 58 - 20 = 2, and
    // y 10 gives a top of 50.
    child->setGeometry(x, kPanelHeight - y - h, w, h);
}

QLineEdit* captionField(const QString& text, QWidget* parent)
{
    auto* caption = new QLineEdit(text, parent);
    // Disabled, frameless and on the window background, so the edit reads as a fixed caption.
    caption->setEnabled(false);
    caption->setFrame(false);
    caption->setBackgroundRole(QPalette::Window);
    return caption;
}

}  // namespace

MicButton::MicButton(QWidget* parent) : QPushButton(parent) {}

void MicButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The right press is accepted and kept from the base class, so the button is not pressed
        // or clicked by it.
        openEditor(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void MicButton::openEditor(const QPoint& globalPos)
{
    closeEditor();

    auto* menu = new QMenu(QStringLiteral("Name"), this);
    // The menu deletes itself when closed; the guarded pointers to it and its edits then become
    // null.
    menu->setAttribute(Qt::WA_DeleteOnClose);

    auto* panel = new QWidget(menu);
    panel->setFixedSize(200, kPanelHeight);
    place(captionField(QStringLiteral("Title"), panel), 2, 58, 30, 20);
    auto* titleField = new QLineEdit(text(), panel);
    place(titleField, 32, 58, 160, 20);
    place(captionField(QStringLiteral("CMD"), panel), 2, 36, 35, 20);
    auto* alternateField = new QLineEdit(m_alternateTitle, panel);
    place(alternateField, 32, 36, 160, 20);
    auto* cancel = new QPushButton(QStringLiteral("取消"), panel);
    place(cancel, 30, 10, 60, 20);
    auto* save = new QPushButton(QStringLiteral("保存"), panel);
    place(save, 100, 10, 60, 20);
    connect(cancel, &QPushButton::clicked, this, &MicButton::sendercancleButton);
    connect(save, &QPushButton::clicked, this, &MicButton::OKButton);

    auto* item = new QWidgetAction(menu);
    item->setDefaultWidget(panel);
    item->setEnabled(true);
    menu->addAction(item);

    // The positions are fixed: field(1) and field(2) in OKButton and editorMenu() at 0 depend on
    // this order.
    m_menuItemAry = {menu, titleField, alternateField};
    menu->popup(globalPos);
}

QMenu* MicButton::editorMenu() const
{
    return m_menuItemAry.isEmpty() ? nullptr : qobject_cast<QMenu*>(m_menuItemAry.at(0).data());
}

QLineEdit* MicButton::field(int index) const
{
    // Out-of-range positions, or an edit already deleted with its menu, give nullptr.
    return index < m_menuItemAry.size() ? qobject_cast<QLineEdit*>(m_menuItemAry.at(index).data()) : nullptr;
}

void MicButton::OKButton()
{
    QLineEdit* titleField = field(1);
    QLineEdit* alternateField = field(2);
    // If the menu is already gone, nothing is applied, but the list is still cleared below.
    if (titleField && alternateField) {
        setText(titleField->text());
        m_alternateTitle = alternateField->text();
        VLOG_INFO(m_alternateTitle);
    }
    closeEditor();
}

void MicButton::sendercancleButton()
{
    closeEditor();
}

void MicButton::closeEditor()
{
    if (QMenu* menu = editorMenu())
        menu->close();
    // Cleared so that a later open or save finds no stale entries.
    m_menuItemAry.clear();
}

}  // namespace velmora
