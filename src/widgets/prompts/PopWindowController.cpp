#include "widgets/prompts/PopWindowController.h"

#include "runtime/NotificationCenter.h"

namespace velmora {

PopWindowController::PopWindowController(QObject* parent) : PromptSheet(QSize(300, 150), parent) {}

void PopWindowController::setName(const QString& name)
{
    m_name = name;
    if (m_vc)
        m_vc->setName(name);
}

void PopWindowController::setContent(const QString& content)
{
    m_content = content;
    if (m_vc)
        m_vc->setContent(content);
}

void PopWindowController::setColor(const QString& color)
{
    m_color = color;
    if (m_vc)
        m_vc->setColor(color);
}

void PopWindowController::setImageName(const QString& imageName)
{
    m_imageName = imageName;
    if (m_vc)
        m_vc->setImageName(imageName);
}

QWidget* PopWindowController::makeContentView()
{
    m_vc = new PopViewController;
    m_vc->setDelegate(this);
    m_vc->setName(m_name);
    m_vc->setContent(m_content);
    m_vc->setColor(m_color);
    m_vc->setImageName(m_imageName);
    m_vc->loadView();
    return m_vc;
}

void PopWindowController::submitBtnClick()
{
    if (isDismissed())
        return;
    dismiss();
    if (auto* delegate = m_delegate.get())
        delegate->popWindowOkBtnClick(num());
    release();
}

void PopWindowController::cancelBtnClick()
{
    if (isDismissed())
        return;
    dismiss();
    release();
}

void PopWindowController::closeClick()
{
    if (isDismissed())
        return;
    dismiss();
    NotificationCenter::defaultCenter().post(QStringLiteral("close_chat_window"));
    release();
}

void PopWindowController::daojishi(qint64 n)
{
    if (m_vc)
        m_vc->daojishi(n);
}

}  // namespace velmora
