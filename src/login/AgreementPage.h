#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QTextBrowser;

namespace velmora {

struct ExamBaseModel;
class ThreeStateButton;

// What the notice and the pledge pages share: the server's HTML in a rich-text view (no script
// engine; a link click is logged and opens nothing), the agree box, back and next, a tip panel.
class AgreementPage : public QWidget {
    Q_OBJECT
public:
    ~AgreementPage() override;

    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }
    // Builds the content from the models; once, after the setters and the frame.
    void viewDidLoad();

    // Next follows the box from its first click on.
    void checkBtnClick();
    virtual void nextClick() = 0;
    virtual void lastClick() = 0;
    void closeClick();
    void settingTips2View();
    void photoBtnOnClick() {}

    ThreeStateButton* lastBtn() const { return m_lastBtn; }
    ThreeStateButton* nextBtn() const { return m_nextBtn; }
    QCheckBox* agreeCheckBtn() const { return m_agreeCheckBtn; }
    QWidget* tip2View() const { return m_tip2View; }
    QWidget* backView() const { return m_backView; }
    // The content view; null when there was no text to show.
    QTextBrowser* webView() const { return m_webView; }

    // Shows HTML without running anything in it: links are logged, never followed.
    static QTextBrowser* makeHtmlView(QWidget* parent, const QString& html);

protected:
    explicit AgreementPage(QWidget* parent);

    // The HTML to show; a null string shows no view at all.
    virtual QString contentHtml() const = 0;
    virtual bool nextStartsEnabled() const = 0;
    const std::shared_ptr<ExamBaseModel>& examModel() const { return m_examModel; }

    void resizeEvent(QResizeEvent* event) override;

private:
    void settingsLoginButton();
    void layOut();

    std::shared_ptr<ExamBaseModel> m_examModel;
    bool m_loaded = false;
    QWidget* m_backView;
    QTextBrowser* m_webView = nullptr;
    ThreeStateButton* m_lastBtn;
    ThreeStateButton* m_nextBtn;
    QCheckBox* m_agreeCheckBtn;
    QWidget* m_tip2View;
};

}  // namespace velmora
