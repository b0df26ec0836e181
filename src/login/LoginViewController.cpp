/*
 * Builds the fixed-size login page and keeps its controls in step with what the examinee types,
 * while LoginFlow does the login itself. The constructor hands LoginFlow three callbacks: one
 * reads the entries, one focuses the code field, and one forwards the exam to the delegate. It
 * then builds the widgets and prefills remembered entries. Every text edit updates the field's
 * filled look, and the button is enabled only while both fields have text. Key presses in either
 * field first pass through eventFilter. There, editing keys are logged and either left to the
 * field, swallowed, or turned into a login.
 */
#include "login/LoginViewController.h"

#include "BuildInfo.h"
#include "login/LoginFieldBox.h"
#include "support/logging/Log.h"
#include "widgets/ColorHex.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <optional>

namespace velmora {

namespace {

// 195 + 360 + 195 = 750, the page width, so every field, the remember box and the button sit
// centred horizontally.
constexpr int kFieldLeft = 195;
constexpr int kFieldWidth = 360;
constexpr int kFieldHeight = 48;
constexpr double kButtonRadius = 7.5;
const QColor kBlue(22, 93, 255);

// How the page treats an editing key in its fields.
struct EditingCommand {
    const char* selector;  // what the log calls it
    // LeftToField makes eventFilter return false so the QLineEdit still handles the key. Consumed
    // swallows it, so arrows, Home, End and Escape never move the cursor. Submits runs loginClick
    // and swallows the key.
    enum Handling { LeftToField, Consumed, Submits } handling;
};

// Any key not listed, printable characters included, yields nullopt, so ordinary typing reaches
// the field without being logged.
std::optional<EditingCommand> editingCommand(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return EditingCommand{"insertNewline:", EditingCommand::Submits};
    case Qt::Key_Backspace:
        return EditingCommand{"deleteBackward:", EditingCommand::LeftToField};
    case Qt::Key_Delete:
        return EditingCommand{"deleteForward:", EditingCommand::LeftToField};
    case Qt::Key_Tab:
        return EditingCommand{"insertTab:", EditingCommand::LeftToField};
    case Qt::Key_Backtab:
        return EditingCommand{"insertBacktab:", EditingCommand::Consumed};
    case Qt::Key_Left:
        return EditingCommand{"moveLeft:", EditingCommand::Consumed};
    case Qt::Key_Right:
        return EditingCommand{"moveRight:", EditingCommand::Consumed};
    case Qt::Key_Up:
        return EditingCommand{"moveUp:", EditingCommand::Consumed};
    case Qt::Key_Down:
        return EditingCommand{"moveDown:", EditingCommand::Consumed};
    case Qt::Key_Home:
        return EditingCommand{"moveToBeginningOfLine:", EditingCommand::Consumed};
    case Qt::Key_End:
        return EditingCommand{"moveToEndOfLine:", EditingCommand::Consumed};
    case Qt::Key_PageUp:
        return EditingCommand{"pageUp:", EditingCommand::Consumed};
    case Qt::Key_PageDown:
        return EditingCommand{"pageDown:", EditingCommand::Consumed};
    case Qt::Key_Escape:
        return EditingCommand{"cancelOperation:", EditingCommand::Consumed};
    default:
        return std::nullopt;
    }
}

}  // namespace

LoginViewController::LoginViewController(QWidget* parent) : QWidget(parent)
{
    // The lambdas dereference m_yqmText and the widgets read by entries(), which exist only after
    // buildLayout. The flow must not call them during its own construction.
    m_flow = new LoginFlow({[this] { return entries(); }, [this] { m_yqmText->setFocus(); },
                            [this](std::shared_ptr<ExamBaseModel> exam) { handOver(std::move(exam)); }},
                           this, this);
    buildLayout();
    // Runs after buildLayout because it writes into the line edits, the remember box and the
    // button that buildLayout creates.
    prefill();
}

void LoginViewController::buildLayout()
{
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* title = new QLabel(QStringLiteral("考生登录"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = ui::systemFont(26);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #1D2129;"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 72, kWidth, 40);

    // The two 48-high boxes at tops 150 and 214 leave a 16-pixel gap. Each call also stores the
    // inner QLineEdit through the out-parameter.
    m_phoneView = addField(150, QStringLiteral("请输入用户名"), "phoneText", &m_phoneText);
    m_yqmView = addField(214, QStringLiteral("请输入邀请码"), "yqmText", &m_yqmText);
    m_phoneView->setObjectName(QStringLiteral("phoneView"));
    m_yqmView->setObjectName(QStringLiteral("yqmView"));

    m_rememberBox = new QCheckBox(QStringLiteral("记住用户名和邀请码"), this);
    m_rememberBox->setObjectName(QStringLiteral("autoTjMicVolumnBtn"));
    m_rememberBox->setFont(ui::systemFont(13));
    m_rememberBox->setStyleSheet(QStringLiteral("color: #4E5969;"));
    m_rememberBox->setGeometry(kFieldLeft, 276, kFieldWidth, 24);
    // With no focus, clicking the box leaves the focus in whichever field had it.
    m_rememberBox->setFocusPolicy(Qt::NoFocus);
    connect(m_rememberBox, &QCheckBox::clicked, this, &LoginViewController::checkBtnClick);

    m_loginBtn = new ThreeStateButton(this);
    m_loginBtn->setObjectName(QStringLiteral("loginBtn"));
    m_loginBtn->setGeometry(kFieldLeft, 320, kFieldWidth, kFieldHeight);
    m_loginBtn->setFont(ui::systemFont(16));
    m_loginBtn->setTitle(QStringLiteral("登录"));
    styleLoginButton();
    // Starts disabled. Only controlTextDidChange or a successful prefill enables it.
    m_loginBtn->setEnabled(false);
    connect(m_loginBtn, &ThreeStateButton::clicked, this, &LoginViewController::loginClick);

    m_levelLabel = new QLabel(QStringLiteral("Velmora考生客户端v%1").arg(QString::fromUtf8(build::kShortVersion)), this);
    m_levelLabel->setObjectName(QStringLiteral("levelLabel"));
    m_levelLabel->setFont(ui::systemFont(12));
    m_levelLabel->setStyleSheet(QStringLiteral("color: #86909C;"));
    m_levelLabel->setAlignment(Qt::AlignCenter);
    m_levelLabel->setGeometry(0, 478, kWidth, 20);

    // Neither field holds the focus until the examinee picks one.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
}

LoginFieldBox* LoginViewController::addField(int top, const QString& placeholder, const char* name, QLineEdit** field)
{
    auto* box = new LoginFieldBox(this);
    box->setGeometry(kFieldLeft, top, kFieldWidth, kFieldHeight);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QString::fromLatin1(name));
    // Inset 16 pixels on each side and 9 top and bottom, the edit is 328 × 30 and centred inside
    // its 360 × 48 box.
    edit->setGeometry(16, 9, kFieldWidth - 32, kFieldHeight - 18);
    edit->setFrame(false);
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: #1D2129; }"));
    edit->setFont(ui::systemFont(15));
    edit->setPlaceholderText(placeholder);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The page watches the edit so eventFilter sees each key press before the QLineEdit does.
    edit->installEventFilter(this);
    // textEdited fires only on user edits, not on setText. That is why prefill leaves the boxes'
    // filled look untouched.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { controlTextDidChange(edit); });
    *field = edit;
    return box;
}

void LoginViewController::styleLoginButton()
{
    // Normal, hover, selected and pressed looks differ only in opacity.
    const auto at = [](QColor color, double alpha) {
        color.setAlphaF(static_cast<float>(alpha));
        return color;
    };
    m_loginBtn->setNormalColor(at(Qt::white, 1));
    m_loginBtn->setHoverColor(at(Qt::white, 0.95));
    m_loginBtn->setSelectedColor(at(Qt::white, 0.5));
    m_loginBtn->setHighlightColor(at(Qt::white, 0.6));
    m_loginBtn->setBackgroundNormalColor(at(kBlue, 1));
    m_loginBtn->setBackgroundHoverColor(at(kBlue, 0.95));
    m_loginBtn->setBackgroundSelectedColor(at(kBlue, 0.5));
    m_loginBtn->setBackgroundHighlightColor(at(kBlue, 0.6));
    m_loginBtn->setCornerNormalRadius(kButtonRadius);
    m_loginBtn->setCornerHoverRadius(kButtonRadius);
    m_loginBtn->setCornerSelectedRadius(kButtonRadius);
    m_loginBtn->setCornerHighlightRadius(kButtonRadius);
    m_loginBtn->setBorderNormalColor(Qt::transparent);
    m_loginBtn->setBorderHoverColor(Qt::transparent);
    m_loginBtn->setBorderSelectedColor(Qt::transparent);
    m_loginBtn->setBorderHighlightColor(Qt::transparent);
    m_loginBtn->setCanSelected(false);
    m_loginBtn->setHasBorder(true);
}

void LoginViewController::prefill()
{
    const std::optional<LoginFlow::Entries> stored = LoginFlow::remembered();
    if (!stored)
        return;
    // The boxes keep their empty look until the first edit.
    m_rememberBox->setChecked(true);
    // Both texts are set without touching the boxes. The button is enabled directly below, because
    // setText does not emit textEdited.
    m_phoneText->setText(stored->name);
    m_yqmText->setText(stored->code);
    m_loginBtn->setEnabled(true);
}

void LoginViewController::controlTextDidChange(QLineEdit* field)
{
    // Any field other than the name edit is treated as the code edit; only these two are
    // connected.
    LoginFieldBox* box = field == m_phoneText ? m_phoneView : m_yqmView;
    box->setFilled(!field->text().isEmpty());
    // For example, name "a" and an empty code leave the button disabled; typing one character of
    // code enables it.
    m_loginBtn->setEnabled(!m_phoneText->text().isEmpty() && !m_yqmText->text().isEmpty());
}

bool LoginViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Non-key events, and events on any other watched object, go to the base filter unchanged.
    if (event->type() != QEvent::KeyPress || (watched != m_phoneText && watched != m_yqmText))
        return QWidget::eventFilter(watched, event);
    const auto command = editingCommand(static_cast<QKeyEvent*>(event)->key());
    if (!command)
        return false;  // typing, not a command
    // Every recognised command is logged, including those then left to the field.
    VLOG_INFO(QStringLiteral("Selector method is (%1)").arg(QLatin1String(command->selector)));
    switch (command->handling) {
    case EditingCommand::Submits:
        loginClick();
        return true;
    case EditingCommand::LeftToField:
        return false;
    case EditingCommand::Consumed:
        return true;
    }
    // Reached only for a value outside the three enumerators.
    return true;
}

LoginFlow::Entries LoginViewController::entries() const
{
    // The aggregate order is name, code, then the remember flag. The flag is read here, at login
    // time, not when the box is clicked.
    return {m_phoneText->text(), m_yqmText->text(), m_rememberBox->isChecked()};
}

void LoginViewController::loginClick()
{
    // The button and Return/Enter in either field both end here.
    m_flow->loginClick();
}

void LoginViewController::checkBtnClick()
{
    VLOG_INFO(m_rememberBox->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void LoginViewController::handOver(std::shared_ptr<ExamBaseModel> exam)
{
    // Without a delegate the exam is dropped and the page stays as it is.
    if (m_delegate)
        m_delegate->loginSuccess(std::move(exam));
}

}  // namespace velmora
