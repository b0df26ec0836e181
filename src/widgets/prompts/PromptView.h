#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace velmora {

class ThreeStateButton;

// The content shared by the prompt sheets' views: a title (icon button or plain label), the text
// and the OK and Cancel buttons, laid out in a fixed content size. Properties set before the view
// loads are stored and shown when it loads; afterwards they show at once.
class PromptView : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        QSize size;
        bool iconTitle = true;     // icon button `imageNameView`, else label `nameLabel`
        bool showCancel = true;
        double okRadius = 2;       // corner radius of both buttons as the view loads
        double restyleRadius = 6;  // OK corner radius when the colour changes afterwards
        QString okTitle;
        QString cancelTitle;
    };

    // Builds the elements and applies the stored properties; once.
    void loadView();
    bool isViewLoaded() const { return m_loaded; }

    void setName(const QString& name);
    void setContent(const QString& content);
    void setColor(const QString& color);
    void setImageName(const QString& imageName);

    QString name() const { return m_name; }
    QString content() const { return m_content; }
    QString color() const { return m_color; }
    QString imageName() const { return m_imageName; }

    // Elements, named as the layouts name them; null until the view has loaded.
    QToolButton* imageNameView() const { return m_imageNameView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    ThreeStateButton* okBtn() const { return m_okBtn; }
    ThreeStateButton* cancelBtn() const { return m_cancelBtn; }

protected:
    PromptView(Layout layout, QWidget* parent);

    // Hooks for the views: the buttons' actions, the title and the text as they show.
    virtual void okClicked() {}
    virtual void cancelClicked() {}
    virtual void showName();
    virtual void showContent();
    // Runs at the end of loadView().
    virtual void viewDidLoad() {}

    // Places the text label below the title and above the buttons; `fit` shrinks it to its text.
    void placeContent(bool fit);
    // Sets a button title and makes room for it.
    void setButtonTitle(ThreeStateButton* button, const QString& title);

    void paintEvent(QPaintEvent* event) override;

private:
    void placeButtons();

    Layout m_layout;
    bool m_loaded = false;
    QString m_name;
    QString m_content;
    QString m_color;
    QString m_imageName;

    QToolButton* m_imageNameView = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_contentLabel = nullptr;
    ThreeStateButton* m_okBtn = nullptr;
    ThreeStateButton* m_cancelBtn = nullptr;
};

}  // namespace velmora
