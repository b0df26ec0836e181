/*
 * Supplies the notice page's HTML from the exam model and passes next and back on to the delegate.
 */
#include "login/SettingNoticeViewController.h"

#include "login/WizardRoutes.h"
#include "models/ExamBaseModel.h"

namespace velmora {

SettingNoticeViewController::SettingNoticeViewController(QWidget* parent) : AgreementPage(parent) {}

QString SettingNoticeViewController::contentHtml() const
{
    // Shown also when empty.
    const QString text = examModel() ? wizard::noticeText(*examModel()) : QString();
    // A null QString, as when there is no exam model, becomes an empty non-null one.
    return text.isNull() ? QStringLiteral("") : text;
}

void SettingNoticeViewController::nextClick()
{
    // With no delegate set, both buttons do nothing.
    if (m_delegate)
        m_delegate->nextIntoInterview();
}

void SettingNoticeViewController::lastClick()
{
    if (m_delegate)
        m_delegate->lastPageFromAgree();
}

}  // namespace velmora
