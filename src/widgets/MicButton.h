#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>

class QLineEdit;
class QMenu;

namespace velmora {

// A push button whose title and alternate title can be edited from a right-click menu.
class MicButton : public QPushButton {
    Q_OBJECT
public:
    explicit MicButton(QWidget* parent = nullptr);

    QString alternateTitle() const { return m_alternateTitle; }
    void setAlternateTitle(const QString& title) { m_alternateTitle = title; }

    // While the editor is open: its menu, title field and alternate-title field, in that order.
    const QList<QPointer<QObject>>& MenuItemAry() const { return m_menuItemAry; }

    // Opens the editor at a global position (what a right click does).
    void openEditor(const QPoint& globalPos);
    // "保存": takes both fields and closes the editor.
    void OKButton();
    // "取消": closes the editor without changes.
    void sendercancleButton();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QMenu* editorMenu() const;
    QLineEdit* field(int index) const;
    void closeEditor();

    QString m_alternateTitle;
    QList<QPointer<QObject>> m_menuItemAry;
};

}  // namespace velmora
