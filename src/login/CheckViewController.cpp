/*
 * Builds the check page once in the constructor and then lets CheckPass drive it through signals.
 * passStarted clears the old rows and summary, itemsReady makes one CheckView per item inside the
 * scroll area's document, itemRunning and itemChecked update the row at an index, and passFinished
 * either enables the join button or shows a summary and swaps join for close. Rows are kept in
 * m_listArray in item order, so the indices in the signals map straight to rows. The join and exit
 * clicks are forwarded to the delegate when one is set.
 */
#include "login/CheckViewController.h"

#include "BuildInfo.h"
#include "login/CheckTexts.h"
#include "login/CheckView.h"
#include "util/UtilTools.h"
#include "widgets/ColorHex.h"
#include "widgets/Icons.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Page layout, top-down.
const QRect kTitleFrame(0, 48, CheckViewController::kWidth, 30);
// The scroll frame's height of 210 matches kMinDocumentHeight, so a short list still fills the
// view.
const QRect kScrollFrame(185, 100, 380, 210);
const QRect kTipFrame(0, 316, CheckViewController::kWidth, 60);
// The join and close buttons share this frame; only one of them is visible at a time.
const QRect kJoinFrame(275, 388, 200, 36);
const QRect kExitFrame(275, 436, 200, 36);
const QRect kLevelFrame(0, 490, CheckViewController::kWidth, 20);

constexpr int kRowHeight = 18;
constexpr int kRowSpacing = 12;
// Keeps the document at least as tall as the scroll view.
constexpr int kMinDocumentHeight = 210;

// The summary box is laid out from the bottom of the tip view.
QRect fromBottom(double x, double bottom, double width, double height, int containerHeight)
{
    // Turns a bottom-based layout into Qt's top-down one: y = containerHeight - bottom - height,
    // with each value rounded. With a 60-tall tip view, bottom 20 and height 25 give y 15.
    return QRect(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(containerHeight - bottom - height)),
                 static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

// The title and background colours use alpha 1, 0.9, 0.7 and 0.5 for normal, hover, pressed and
// selected. Borders are turned on but transparent, and the caller decides whether the button is
// enabled.
void styleButton(ThreeStateButton* button, const QColor& title, const QColor& background, bool enabled)
{
    // normal, hover, pressed, selected (the disabled look)
    const auto with = [](QColor color, double alpha) {
        color.setAlphaF(static_cast<float>(alpha));
        return color;
    };
    button->setNormalColor(with(title, 1));
    button->setHoverColor(with(title, 0.9));
    button->setHighlightColor(with(title, 0.7));
    button->setSelectedColor(with(title, 0.5));
    button->setBackgroundNormalColor(with(background, 1));
    button->setBackgroundHoverColor(with(background, 0.9));
    button->setBackgroundHighlightColor(with(background, 0.7));
    button->setBackgroundSelectedColor(with(background, 0.5));
    // Calls each border setter through a member-function pointer, setting all four states to
    // transparent.
    for (const auto set : {&ThreeStateButton::setBorderNormalColor, &ThreeStateButton::setBorderHoverColor,
                           &ThreeStateButton::setBorderHighlightColor, &ThreeStateButton::setBorderSelectedColor})
        (button->*set)(Qt::transparent);
    button->setCornerNormalRadius(7.5);
    button->setCornerHoverRadius(7.5);
    button->setCornerHighlightRadius(7.5);
    button->setCornerSelectedRadius(7.5);
    button->setCanSelected(false);
    button->setHasBorder(true);
    button->setEnabled(enabled);
}

ThreeStateButton* makeButton(const QString& title, const QRect& frame, QWidget* parent)
{
    auto* button = new ThreeStateButton(parent);
    button->setGeometry(frame);
    button->setFont(ui::systemFont(14));
    button->setTitle(title);
    return button;
}

}  // namespace

// m_pass is a child of the page. The signals are connected before the first request, so signals
// sent during that call still reach the page.
CheckViewController::CheckViewController(QWidget* parent) : QWidget(parent), m_pass(new CheckPass(this))
{
    buildLayout();
    connect(m_pass, &CheckPass::passStarted, this, &CheckViewController::passStarted);
    connect(m_pass, &CheckPass::itemsReady, this, &CheckViewController::itemsReady);
    connect(m_pass, &CheckPass::itemRunning, this, &CheckViewController::itemRunning);
    connect(m_pass, &CheckPass::itemChecked, this, &CheckViewController::itemChecked);
    connect(m_pass, &CheckPass::passFinished, this, &CheckViewController::passFinished);
    requestFromSetver();
}

void CheckViewController::buildLayout()
{
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette page = ui::lightPalette();
    page.setColor(QPalette::Window, Qt::white);
    setPalette(page);

    auto* title = new QLabel(QStringLiteral("环境检测"), this);
    title->setGeometry(kTitleFrame);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = ui::systemFont(20);
    titleFont.setBold(true);
    title->setFont(titleFont);

    m_scrollView = new QScrollArea(this);
    m_scrollView->setGeometry(kScrollFrame);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With resizing off, the document keeps the height set in itemsReady, and the vertical scroll
    // bar appears once the rows pass 210 px.
    m_scrollView->setWidgetResizable(false);
    // It has no parent here; setWidget hands ownership to the scroll area.
    m_documentView = new QWidget;
    m_documentView->setAutoFillBackground(true);
    m_documentView->setPalette(page);
    m_documentView->resize(kScrollFrame.width(), kMinDocumentHeight);
    m_scrollView->setWidget(m_documentView);

    m_tipView = new QWidget(this);
    m_tipView->setGeometry(kTipFrame);

    m_joinedBtn = makeButton(QStringLiteral("下一步"), kJoinFrame, this);
    // It starts hidden on the same frame as join and is only shown after a pass that found
    // something.
    m_closedBtn = makeButton(QStringLiteral("关闭并重新检测"), kJoinFrame, this);
    m_exitBtn = makeButton(QStringLiteral("退出"), kExitFrame, this);
    const QColor blue = ColorHex::colorWithRGB(0x165DFF);
    // Join stays disabled until a pass finds nothing.
    styleButton(m_joinedBtn, Qt::white, blue, false);
    styleButton(m_closedBtn, Qt::white, blue, true);
    styleButton(m_exitBtn, ColorHex::colorWithRGB(0x1D2129), ColorHex::colorWithRGB(0xF2F3F5), true);
    m_closedBtn->hide();
    connect(m_joinedBtn, &ThreeStateButton::clicked, this, &CheckViewController::joinedClick);
    connect(m_closedBtn, &ThreeStateButton::clicked, this, &CheckViewController::closedClick);
    connect(m_exitBtn, &ThreeStateButton::clicked, this, &CheckViewController::exitedClick);

    m_levelLabel = new QLabel(QStringLiteral("Velmora考生客户端v%1").arg(QString::fromUtf8(build::kShortVersion)), this);
    m_levelLabel->setGeometry(kLevelFrame);
    m_levelLabel->setAlignment(Qt::AlignCenter);
    m_levelLabel->setFont(ui::systemFont(12));
    QPalette level = m_levelLabel->palette();
    level.setColor(QPalette::WindowText, ColorHex::colorWithRGB(0x86909C));
    m_levelLabel->setPalette(level);
}

void CheckViewController::requestFromSetver()
{
    m_pass->requestFromSetver();
}

void CheckViewController::joinedClick()
{
    if (m_delegate)
        m_delegate->okClick();
}

void CheckViewController::exitedClick()
{
    if (m_delegate)
        m_delegate->exitedClick();
}

void CheckViewController::closedClick()
{
    // Hands the pass its own full item list; the pass then decides what to close and checks again.
    m_pass->closeAllApp(m_pass->dataArray());
}

QString CheckViewController::summaryText() const
{
    // m_summaryLabel is null while no summary is shown.
    return m_summaryLabel ? m_summaryLabel->text() : QString();
}

QString CheckViewController::levelText() const
{
    return m_levelLabel->text();
}

void CheckViewController::passStarted()
{
    // Old rows are deleted and the list emptied so that the new pass's indices never reach them.
    qDeleteAll(m_listArray);
    m_listArray.clear();
    // The summary box, icon and label are the tip view's only direct children, so this removes the
    // summary. m_summaryLabel pointed at one of them and is reset so it never dangles.
    qDeleteAll(m_tipView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_summaryLabel = nullptr;
    // Returns to the first pass's button layout: join visible, close hidden.
    m_joinedBtn->show();
    m_closedBtn->hide();
}

void CheckViewController::itemsReady(const QList<ProcessModel>& items)
{
    // Join stays disabled for the whole pass, even after an earlier clean pass.
    m_joinedBtn->setEnabled(false);
    const int n = static_cast<int>(items.size());
    const int width = m_scrollView->width();
    // Example: 8 items need 18*8 + 12*9 = 252 px, more than 210, so the list scrolls; 5 items need
    // 162 px and the document stays at 210.
    m_documentView->resize(width, std::max(kMinDocumentHeight, kRowHeight * n + kRowSpacing * (n + 1)));
    for (int k = 1; k <= n; ++k) {
        // Row k starts at y = 30k - 18, so row 1 is at 12 and row 2 at 42, each with 12 px above
        // it. At x 55 the row is 380 - 65 = 315 wide.
        const QRect frame(55, (kRowHeight + kRowSpacing) * k - kRowHeight, width - 65, kRowHeight);
        CheckView* row = CheckView::initWithFrame(frame, items.at(k - 1).name, m_documentView);
        row->show();
        m_listArray.append(row);
    }
}

void CheckViewController::itemRunning(int index)
{
    // QList::value gives nullptr for an index out of range, so a stray index is ignored.
    if (CheckView* row = m_listArray.value(index))
        CheckView::running(row);
}

void CheckViewController::itemChecked(int index, bool found)
{
    if (CheckView* row = m_listArray.value(index))
        found ? CheckView::isExist(row) : CheckView::isNoExist(row);
}

void CheckViewController::passFinished(const QStringList& foundNames)
{
    // A clean pass only enables join; join stays shown and no summary is made.
    if (foundNames.isEmpty()) {
        m_joinedBtn->setEnabled(true);
        return;
    }
    showSummary(foundNames);
    m_joinedBtn->hide();
    m_closedBtn->show();
}

void CheckViewController::showSummary(const QStringList& foundNames)
{
    const QString text = checktexts::summaryText(foundNames);
    // The 45 px added to the text width leave 27 px before the label and 12 after it, and make the
    // label 6 px wider than the text.
    const double w = UtilTools::widthWithAutomic(25, 9, text) + 45;
    // Centres the box on the page. On the 750-wide page, w 345 gives x 202.5, which fromBottom
    // rounds to 203.
    const double x = (width() - w) / 2;
    const int tipHeight = m_tipView->height();

    auto* box = new QWidget(m_tipView);
    box->setObjectName(QStringLiteral("summaryBox"));
    // The box is 25 tall and ends 20 px above the tip view's bottom: y 15 in a 60-tall view.
    box->setGeometry(fromBottom(x, 20, w, 25, tipHeight));
    // A plain QWidget paints a style-sheet background only with this attribute; the object-name
    // selector keeps the style on this box alone.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#summaryBox { background-color: rgb(255,236,232); border-radius: 6px; }"));

    auto* icon = new QLabel(m_tipView);
    // y = 60 - 26.75 - 12 = 21.25, rounded to 21, which puts the 12 px icon near the middle of the
    // box (15 to 40).
    icon->setGeometry(fromBottom(x + 12, 26.75, 12, 12, tipHeight));
    icon->setPixmap(icons::load(QStringLiteral("Error"), QSize(12, 12)));

    m_summaryLabel = new QLabel(text, m_tipView);
    // The label's top is at y 60 - 20 - 18 = 22, and its width follows from the 45 px added above.
    m_summaryLabel->setGeometry(fromBottom(x + 27, 20, w - 39, 18, tipHeight));
    m_summaryLabel->setFont(ui::systemFont(9));
    m_summaryLabel->setWordWrap(true);
    m_summaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summaryLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = m_summaryLabel->palette();
    palette.setColor(QPalette::WindowText, ColorHex::colorWithRGB(0xF53F3F));
    m_summaryLabel->setPalette(palette);

    // These widgets are added to a tip view that is already visible, so each must be shown
    // explicitly.
    for (QWidget* part : {box, static_cast<QWidget*>(icon), static_cast<QWidget*>(m_summaryLabel)})
        part->show();
}

}  // namespace velmora
