/*
 * Runs the pledge page's next step. A press first fetches a timestamp, then posts a commitment
 * report carrying it and the paper's type; only a reply with code 200 marks the pledge accepted
 * and tells the delegate. m_reporting blocks presses from the first press until the reply or a
 * failure, and m_accepted blocks them for good after success. Each callback holds a QPointer to
 * the page, so one arriving after the page is destroyed does nothing.
 */
#include "login/SettingAgreeViewController.h"

#include "models/ExamBaseModel.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

#include <QJsonObject>
#include <QPointer>

namespace velmora {

SettingAgreeViewController::SettingAgreeViewController(QWidget* parent) : AgreementPage(parent) {}

QString SettingAgreeViewController::contentHtml() const
{
    const auto& exam = examModel();
    // A missing exam or info model gives empty text, the same as an exam without a pledge.
    const QString text = exam && exam->examInfoModel ? exam->examInfoModel->commitmentContent : QString();
    // No text: no view, an empty content area.
    return text.isEmpty() ? QString() : text;
}

void SettingAgreeViewController::lastClick()
{
    if (m_delegate)
        m_delegate->lastPageFromAgree();
}

void SettingAgreeViewController::nextClick()
{
    if (m_reporting || m_accepted) {
        VLOG_INFO(QStringLiteral("pledge: report under way or accepted; press ignored"));
        return;
    }
    m_reporting = true;
    const QPointer<SettingAgreeViewController> self(this);
    // The page is passed as context alongside the guarded pointer; the report is built only once
    // the timestamp arrives.
    UtilTools::getTimestamp(
        [self](const QString& t) {
            if (self)
                self->sendReport(t);
        },
        this);
}

void SettingAgreeViewController::sendReport(const QString& t)
{
    const QString url = UtilTools::escapeUrl(UtilTools::formatUrl(
        QStringLiteral("examinee/web/examinee/commitment"),
        {{QStringLiteral("t"), t}, {QStringLiteral("clienttype"), QStringLiteral("mac")}}));
    const QJsonObject body{{QStringLiteral("behavior"), QStringLiteral("commitment")},
                           {QStringLiteral("desc"), QStringLiteral("考生同意考试承诺书")},
                           {QStringLiteral("examType"), m_paperModel ? m_paperModel->type : QString()}};
    const QPointer<SettingAgreeViewController> self(this);
    // The same handler serves both failure callbacks, so either kind of failure clears the flag.
    auto failed = [self](const NetError&) {
        // The gateway client has shown its toast; next can be pressed again.
        if (self)
            self->m_reporting = false;
    };
    NetRequestClass::NetRequestPOST(
        url, body,
        [self](const QJsonValue& reply) {
            if (self)
                self->reportAnswered(reply.toObject());
        },
        failed, failed);
}

void SettingAgreeViewController::reportAnswered(const QJsonObject& reply)
{
    // Cleared before the code check, so a rejected report lets next be pressed again. For example,
    // a reply with code 500 shows its msg as a toast and leaves m_accepted false.
    m_reporting = false;
    if (json::integerOr(reply, QStringLiteral("code")) != 200) {
        // A reply without a msg text shows an empty toast.
        UtilTools::showOnlyText(json::text(reply.value(QStringLiteral("msg"))).value_or(QString()), this);
        return;
    }
    m_accepted = true;
    if (m_delegate)
        m_delegate->nextIntoInterviewByAgree();
}

}  // namespace velmora
