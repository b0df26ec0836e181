/*
 * Base page for an agreement step. The constructor builds the footer buttons, the agree box and a
 * hidden tip panel, but the content view only comes in viewDidLoad. It is built there from the
 * subclass's contentHtml, and nextStartsEnabled decides the next button's first state. layOut
 * places everything by hand from the page size on each resize and after the content appears. Back
 * and next go to the subclass's lastClick and nextClick.
 */
#include "login/AgreementPage.h"

#include "login/FilledButton.h"
#include "support/logging/Log.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QCheckBox>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>

namespace velmora {

namespace {

constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 36;
constexpr int kFooter = 60;

}  // namespace

AgreementPage::AgreementPage(QWidget* parent)
    : QWidget(parent),
      m_backView(new QWidget(this)),
      m_lastBtn(new ThreeStateButton(this)),
      m_nextBtn(new ThreeStateButton(this)),
      m_agreeCheckBtn(new QCheckBox(QStringLiteral("我已阅读并同意"), this)),
      m_tip2View(new QWidget(this))
{
    // Without this attribute a plain QWidget subclass does not paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    // Qt style sheets write a namespaced class name with "--" in place of "::".
    setStyleSheet(QStringLiteral("velmora--AgreementPage { background: white; }"));
    m_backView->setObjectName(QStringLiteral("back_view"));
    m_lastBtn->setTitle(QStringLiteral("上一步"));
    m_nextBtn->setTitle(QStringLiteral("下一步"));
    m_agreeCheckBtn->setFont(ui::systemFont(13));
    // clicked is emitted only when the user clicks, so a setChecked call in code leaves the next
    // button as it is.
    connect(m_agreeCheckBtn, &QCheckBox::clicked, this, &AgreementPage::checkBtnClick);
    connect(m_lastBtn, &ThreeStateButton::clicked, this, [this] { lastClick(); });
    connect(m_nextBtn, &ThreeStateButton::clicked, this, [this] { nextClick(); });

    m_tip2View->setStyleSheet(QStringLiteral("background: rgb(242,243,245); border-radius: 4px;"));
    // The label and the close button are placed by hand inside the 420×40 panel that layOut gives
    // it.
    auto* tip = new QLabel(QStringLiteral("请仔细阅读以上内容，勾选同意后进入下一步。"), m_tip2View);
    tip->setGeometry(12, 8, 360, 24);
    auto* close = new ThreeStateButton(m_tip2View);
    close->setTitle(QStringLiteral("×"));
    close->setGeometry(380, 8, 24, 24);
    styleFilledButton(close, QColor(29, 33, 41), QColor(242, 243, 245), 4);
    connect(close, &ThreeStateButton::clicked, this, &AgreementPage::closeClick);
    m_tip2View->hide();
}

AgreementPage::~AgreementPage() = default;

// Virtual calls dispatch to the subclass here but would not inside the constructor, which is why
// the content is built in this method. The flag makes every later call a no-op.
void AgreementPage::viewDidLoad()
{
    if (m_loaded)
        return;
    m_loaded = true;
    settingsLoginButton();
    const QString html = contentHtml();
    // Only a null string skips the view. An empty, non-null string still creates an empty one.
    if (!html.isNull()) {
        m_webView = makeHtmlView(m_backView, html);
        // Made after the page may already show.
        m_webView->show();
    }
    // Needed because the content view was created after the last resize had laid the page out.
    layOut();
}

QTextBrowser* AgreementPage::makeHtmlView(QWidget* parent, const QString& html)
{
    auto* view = new QTextBrowser(parent);
    // With setOpenLinks off, a click never navigates the browser itself; anchorClicked is still
    // emitted.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setFont(ui::systemFont(14));
    // The server's text is shown, never acted on.
    QObject::connect(view, &QTextBrowser::anchorClicked, view, [](const QUrl& url) {
        // The query is stripped from the link before it is logged.
        VLOG_INFO(QStringLiteral("link in server text not followed: %1").arg(url.toDisplayString(QUrl::RemoveQuery)));
    });
    view->setHtml(html);
    return view;
}

void AgreementPage::settingsLoginButton()
{
    styleFilledButton(m_lastBtn, QColor(29, 33, 41), QColor(242, 243, 245), 4.5);
    styleFilledButton(m_nextBtn, QColor(255, 255, 255), QColor(22, 93, 255), 4.5);
    m_nextBtn->setEnabled(nextStartsEnabled());
}

void AgreementPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// For an 800×600 page the content area is 800×540 with the text view at 5,5 sized 790×530. Buttons
// sit at y 552, with next at x 670 and back at x 536. The tip panel sits at x 370.
void AgreementPage::layOut()
{
    const int w = width();
    const int h = height();
    m_backView->setGeometry(0, 0, w, qMax(0, h - kFooter));
    if (m_webView)
        m_webView->setGeometry(5, 5, qMax(0, w - 10), qMax(0, m_backView->height() - 10));
    const int y = h - kFooter + (kFooter - kButtonHeight) / 2;
    m_agreeCheckBtn->setGeometry(10, y, 200, kButtonHeight);
    m_nextBtn->setGeometry(w - kButtonWidth - 10, y, kButtonWidth, kButtonHeight);
    m_lastBtn->setGeometry(w - 2 * kButtonWidth - 24, y, kButtonWidth, kButtonHeight);
    m_tip2View->setGeometry(qMax(0, w - 430), 10, 420, 40);
}

void AgreementPage::checkBtnClick()
{
    const bool on = m_agreeCheckBtn->isChecked();
    m_nextBtn->setEnabled(on);
    VLOG_INFO(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void AgreementPage::closeClick()
{
    m_tip2View->hide();
}

void AgreementPage::settingTips2View()
{
    // Raising keeps the panel above any sibling added after it.
    m_tip2View->show();
    m_tip2View->raise();
}

}  // namespace velmora
