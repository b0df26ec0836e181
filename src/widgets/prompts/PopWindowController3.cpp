#include "widgets/prompts/PopWindowController3.h"

#include "runtime/NotificationCenter.h"

namespace velmora {

PopWindowController3::PopWindowController3(QObject* parent) : PromptSheet(QSize(446, 178), parent) {}

void PopWindowController3::setName(const QString& name)
{
    m_name = name;
    if (m_vc)
        m_vc->setName(name);
}

void PopWindowController3::setContent(const QString& content)
{
    m_content = content;
    if (m_vc)
        m_vc->setContent(content);
}

void PopWindowController3::setColor(const QString& color)
{
    m_color = color;
    if (m_vc)
        m_vc->setColor(color);
}

void PopWindowController3::setImageName(const QString& imageName)
{
    m_imageName = imageName;
    if (m_vc)
        m_vc->setImageName(imageName);
}

QWidget* PopWindowController3::makeContentView()
{
    m_vc = new PopViewController3;
    m_vc->setDelegate(this);
    m_vc->setName(m_name);
    m_vc->setContent(m_content);
    m_vc->setColor(m_color);
    m_vc->setImageName(m_imageName);
    m_vc->loadView();
    return m_vc;
}

void PopWindowController3::submitBtnClick()
{
    if (isDismissed())
        return;
    dismiss();
    if (auto* delegate = m_delegate.get())
        delegate->pop3WindowButtonOkBtnClick(num());
    release();
}

void PopWindowController3::cancelBtnClick()
{
    if (isDismissed())
        return;
    dismiss();
    release();
}

void PopWindowController3::closeClick()
{
    if (isDismissed())
        return;
    dismiss();
    NotificationCenter::defaultCenter().post(QStringLiteral("close_chat_window"));
    release();
}

}  // namespace velmora
