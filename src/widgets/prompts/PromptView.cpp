/*
 * Builds and lays out the shared content of the prompt sheets inside a fixed-size white widget.
 * Each setter stores its value and, once loadView has run, shows it at once through showName,
 * showContent or restyleOk; before that, loadView picks up the stored values. loadView creates the
 * title (icon button or label, by Layout.iconTitle), the text label and the two buttons, then
 * styles and places them. It ends with viewDidLoad so that subclasses can adjust the finished
 * layout. The buttons sit at the lower right with OK rightmost, and the text fills the space
 * between the title and the buttons.
 */
#include "widgets/prompts/PromptView.h"

#include "widgets/ColorUtils.h"
#include "widgets/Icons.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"
#include "widgets/prompts/PromptButtons.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace velmora {

namespace {
// Layout in pixels: the title row spans y 16 to 40, the text starts at y 48, and the buttons are
// 30 high with 16 below them.
constexpr int kMargin = 20;
constexpr int kTitleTop = 16;
constexpr int kTitleHeight = 24;
constexpr int kContentTop = 48;
constexpr int kButtonHeight = 30;
constexpr int kButtonBottom = 16;
constexpr int kButtonGap = 12;
constexpr int kButtonMinWidth = 80;
const QColor kTitleColor(0x1D, 0x21, 0x29);
const QColor kTextColor(0x4E, 0x59, 0x69);
const QColor kEdgeColor(0xE5, 0xE6, 0xEB);
}  // namespace

PromptView::PromptView(Layout layout, QWidget* parent) : QWidget(parent), m_layout(std::move(layout))
{
    setFixedSize(m_layout.size);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void PromptView::loadView()
{
    if (m_loaded)
        return;
    const int width = m_layout.size.width();

    QFont titleFont = ui::systemFont(16);
    titleFont.setWeight(QFont::Medium);
    // Only one of m_imageNameView and m_nameLabel is ever created; showName checks which one
    // exists.
    if (m_layout.iconTitle) {
        m_imageNameView = new QToolButton(this);
        m_imageNameView->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_imageNameView->setAutoRaise(true);
        m_imageNameView->setFocusPolicy(Qt::NoFocus);
        // Transparent for mouse events, so the icon title never reacts to clicks or hover.
        m_imageNameView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_imageNameView->setIconSize(QSize(20, 20));
        m_imageNameView->setFont(titleFont);
        m_imageNameView->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; color: %1; padding: 0; }")
                .arg(kTitleColor.name()));
        m_imageNameView->setGeometry(kMargin - 2, kTitleTop, width - 2 * kMargin, kTitleHeight);
    } else {
        m_nameLabel = new QLabel(this);
        // Titles and texts of sheets may come from the server or the invigilator: never markup.
        m_nameLabel->setTextFormat(Qt::PlainText);
        m_nameLabel->setFont(titleFont);
        m_nameLabel->setStyleSheet(QStringLiteral("color: %1;").arg(kTitleColor.name()));
        m_nameLabel->setGeometry(kMargin, kTitleTop, width - 2 * kMargin, kTitleHeight);
    }

    m_contentLabel = new QLabel(this);
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setFont(ui::systemFont(13));
    m_contentLabel->setStyleSheet(QStringLiteral("color: %1;").arg(kTextColor.name()));
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_okBtn = new ThreeStateButton(this);
    m_okBtn->setFont(ui::systemFont(14));
    // With autoDefault off, neither button becomes the dialog's default button, so Enter does not
    // press it.
    m_okBtn->setAutoDefault(false);
    m_okBtn->setTitle(m_layout.okTitle);
    m_cancelBtn = new ThreeStateButton(this);
    m_cancelBtn->setFont(ui::systemFont(14));
    m_cancelBtn->setAutoDefault(false);
    m_cancelBtn->setTitle(m_layout.cancelTitle);
    m_cancelBtn->setVisible(m_layout.showCancel);
    connect(m_okBtn, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { cancelClicked(); });

    // OK takes whatever colour m_color held before loading. Both buttons use okRadius here, while
    // later colour changes use restyleRadius.
    PromptButtons::styleOk(*m_okBtn, ColorUtils::colorWithHexString(m_color), m_layout.okRadius);
    PromptButtons::styleCancel(*m_cancelBtn, m_layout.okRadius);

    // m_loaded is set before the show calls, so later setters show at once; placeButtons runs
    // after the titles are set so that the widths fit the text.
    m_loaded = true;
    showName();
    showContent();
    placeButtons();
    // The text label first takes all the room between the title and the buttons; a subclass may
    // shrink it in viewDidLoad with placeContent(true).
    placeContent(false);
    viewDidLoad();
}

void PromptView::setName(const QString& name)
{
    m_name = name;
    if (m_loaded)
        showName();
}

void PromptView::setContent(const QString& content)
{
    m_content = content;
    if (m_loaded)
        showContent();
}

void PromptView::setColor(const QString& color)
{
    m_color = color;
    // Only OK follows the colour; Cancel keeps its blue.
    if (m_loaded)
        PromptButtons::restyleOk(*m_okBtn, ColorUtils::colorWithHexString(color), m_layout.restyleRadius);
}

void PromptView::setImageName(const QString& imageName)
{
    m_imageName = imageName;
    if (m_loaded)
        showName();
}

void PromptView::showName()
{
    if (m_imageNameView) {
        // An image that does not exist leaves the title alone.
        m_imageNameView->setIcon(icons::exists(m_imageName) ? icons::icon(m_imageName) : QIcon());
        // The leading space separates the title text from the icon.
        m_imageNameView->setText(QStringLiteral(" %1").arg(m_name));
    } else if (m_nameLabel) {
        m_nameLabel->setText(m_name);
    }
}

void PromptView::showContent()
{
    if (m_contentLabel)
        m_contentLabel->setText(m_content);
}

void PromptView::placeButtons()
{
    const QSize size = m_layout.size;
    // For a 300 × 168 view the buttons sit at y = 168 − 16 − 30 = 122.
    const int y = size.height() - kButtonBottom - kButtonHeight;
    auto widthFor = [](const ThreeStateButton* button) {
        // The width is the title's advance plus 32, at least 80: a title 40 wide gives 80, one 70
        // wide gives 102.
        return std::max(kButtonMinWidth, QFontMetrics(button->font()).horizontalAdvance(button->text()) + 32);
    };
    const int okWidth = widthFor(m_okBtn);
    // OK is right-aligned 20 from the edge and Cancel ends 12 to its left: for width 300 and both
    // buttons 80 wide, OK is at x 200 and Cancel at 200 − 12 − 80 = 108.
    const int okX = size.width() - kMargin - okWidth;
    m_okBtn->setGeometry(okX, y, okWidth, kButtonHeight);
    const int cancelWidth = widthFor(m_cancelBtn);
    m_cancelBtn->setGeometry(okX - kButtonGap - cancelWidth, y, cancelWidth, kButtonHeight);
}

void PromptView::setButtonTitle(ThreeStateButton* button, const QString& title)
{
    if (!button)
        return;
    button->setTitle(title);
    // Both buttons are placed again, since OK's width moves Cancel.
    placeButtons();
}

void PromptView::placeContent(bool fit)
{
    if (!m_contentLabel)
        return;
    const QSize size = m_layout.size;
    const int width = size.width() - 2 * kMargin;
    // The room runs from the text top to 8 above the buttons; for height 168 it is 168 − 16 − 30 −
    // 8 − 48 = 66.
    const int room = size.height() - kButtonBottom - kButtonHeight - 8 - kContentTop;
    // fit keeps the text's wrapped height when it is smaller, never more than room; max(0) covers
    // a view too short to leave any room.
    const int height = fit ? std::min(room, m_contentLabel->heightForWidth(width)) : room;
    m_contentLabel->setGeometry(kMargin, kContentTop, width, std::max(0, height));
}

void PromptView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // A hairline edge keeps the white sheet apart from a white window under it.
    QPainter painter(this);
    painter.setPen(kEdgeColor);
    // Shrinking the rect by one keeps the 1-pixel pen inside the widget on the right and bottom
    // edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace velmora
