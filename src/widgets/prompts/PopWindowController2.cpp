#include "widgets/prompts/PopWindowController2.h"

#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"

namespace velmora {

PopWindowController2::PopWindowController2(QObject* parent) : PromptSheet(QSize(300, 150), parent) {}

void PopWindowController2::setName(const QString& name)
{
    m_name = name;
    if (m_vc)
        m_vc->setName(name);
}

void PopWindowController2::setContent(const QString& content)
{
    m_content = content;
    if (m_vc)
        m_vc->setContent(content);
}

void PopWindowController2::setColor(const QString& color)
{
    m_color = color;
    if (m_vc)
        m_vc->setColor(color);
}

void PopWindowController2::setImageName(const QString& imageName)
{
    m_imageName = imageName;
    if (m_vc)
        m_vc->setImageName(imageName);
}

void PopWindowController2::setCancelName(const QString& cancelName)
{
    m_cancelName = cancelName;
    if (m_vc)
        m_vc->setCancelName(cancelName);
}

void PopWindowController2::setOkName(const QString& okName)
{
    m_okName = okName;
    if (m_vc)
        m_vc->setOkName(okName);
}

QWidget* PopWindowController2::makeContentView()
{
    m_vc = new PopViewController2;
    m_vc->setDelegate(this);
    m_vc->setImageName(m_imageName);
    m_vc->setName(m_name);
    m_vc->setContent(m_content);
    m_vc->setColor(m_color);
    if (!m_cancelName.isEmpty())
        m_vc->setCancelName(m_cancelName);
    if (!m_okName.isEmpty())
        m_vc->setOkName(m_okName);
    m_vc->loadView();
    return m_vc;
}

void PopWindowController2::submitBtnClick()
{
    if (isDismissed())
        return;
    dismiss();
    // The sheet stays alive until its delayed answer is out.
    Scheduler::shared().after(std::chrono::milliseconds(500), this, [this] {
        if (auto* delegate = m_delegate.get())
            delegate->popWindowTwoButtonOkBtnClick(num());
        release();
    });
}

void PopWindowController2::cancelBtnClick()
{
    if (isDismissed())
        return;
    dismiss();
    if (auto* delegate = m_delegate.get())
        delegate->popWindowTwoButtonCancelBtnClick(num());
    release();
}

void PopWindowController2::closeClick()
{
    if (isDismissed())
        return;
    dismiss();
    NotificationCenter::defaultCenter().post(QStringLiteral("close_chat_window"));
    release();
}

}  // namespace velmora
