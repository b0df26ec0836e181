#pragma once

#include "models/ExamBaseModel.h"
#include "runtime/Task.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The login behind the login page: checks the entries, remembers them, signs in, stores the
// session, starts the token refresh, loads the exam description and hands it over. One press is
// one flow; presses while a flow is under way do nothing.
class LoginFlow final : public QObject {
    Q_OBJECT
public:
    // What the page shows when a login attempt starts.
    struct Entries {
        QString name;
        QString code;
        bool remember = false;
    };
    struct Hooks {
        std::function<Entries()> entries;
        // Moves the focus to the invitation code field.
        std::function<void()> focusCode;
        // The exam description of a successful login.
        std::function<void(std::shared_ptr<ExamBaseModel>)> examReady;
    };

    static constexpr const char* kLoginPath = "examinee/web/examinee/login";
    static constexpr const char* kExamInfoPath = "examinee/web/examinee/examInfo";
    // A login answered 10403 is retried after a clock fetch until this many attempts were made.
    static constexpr int kMaxAttempts = 3;
    // Shown when the remembered entries cannot be written.
    static constexpr const char* kNotRemembered = "用户名和邀请码未能保存：本机设置无法写入";

    // Toasts are shown over `view`.
    explicit LoginFlow(Hooks hooks, QObject* view = nullptr, QObject* parent = nullptr);

    // A press of the login button (or Return): starts a flow unless one is under way.
    void loginClick();
    bool isBusy() const { return m_busy; }
    int loginCount() const { return m_loginCount; }
    std::shared_ptr<ExamBaseModel> examModel() const { return m_examModel; }

    // The entry without leading and trailing blanks (spaces and tabs, not line breaks).
    static QString trimmed(const QString& entry);
    // The remembered login name and invitation code, when both are stored and not empty.
    static std::optional<Entries> remembered();

private:
    // One attempt of the current flow, from reading the entries on.
    void attempt();
    void handleLoginReply(const QJsonObject& reply, const QString& name);
    // Loads the exam description and hands it over (after a successful login).
    void login_get_exam();
    void handleExamReply(const QJsonObject& reply);
    // Shows the reply's message and ends the flow.
    void refuse(const QJsonObject& reply);
    void storeSession(const QJsonObject& data, const QString& name);
    void retryAfterClockFetch();
    void toast(const QString& text) const;

    // A flow waits for each answer no longer than the gateway's time-out allows; replies the gateway
    // keeps to itself (an ended session) or clock fetches that fail silently end the flow here.
    void awaitAnswer();
    void finish();
    // Whether the flow that sent a request is still the one under way (late answers are dropped).
    bool isCurrent(quint64 flowId) const { return m_busy && flowId == m_flowId; }

    Hooks m_hooks;
    QPointer<QObject> m_view;
    int m_loginCount = 1;
    bool m_busy = false;
    quint64 m_flowId = 0;
    TaskHandle m_answerDeadline;
    std::shared_ptr<ExamBaseModel> m_examModel;
};

}  // namespace velmora
