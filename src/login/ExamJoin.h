#pragma once

#include "runtime/Task.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace velmora {

struct ExamBasePapersModel;

// Joins one paper: the paper's countdown check, the messaging login and the storage credentials,
// then the application is handed both and the page is told. One join at a time: a start while a
// join (or its pending retry) is under way does nothing. A transport failure retries the whole join
// 0.8 s later; the retry belongs to its join and ends with this object.
class ExamJoin : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kRetryDelay{800};

    // Toasts go to the view (not owned; may be null).
    explicit ExamJoin(QObject* view, QObject* parent = nullptr);
    ~ExamJoin() override;

    // Called once per successful join, with its paper.
    void setOnJoined(std::function<void(std::shared_ptr<ExamBasePapersModel>)> onJoined)
    {
        m_onJoined = std::move(onJoined);
    }

    // False when a join is under way or there is no paper: nothing starts.
    bool start(std::shared_ptr<ExamBasePapersModel> paper);
    bool isBusy() const { return m_busy; }
    // The paper of the last join started.
    std::shared_ptr<ExamBasePapersModel> paper() const { return m_paper; }

private:
    enum class FailureLog { Quiet, Logged };
    // Whether a 200 reply must carry a "data" object for the step to go on.
    enum class DataNeed { None, Object };

    void attempt();
    void checkCountdown(const QString& t);
    void fetchMessagingLogin(const QString& t);
    void fetchStorage(const QString& t, const QJsonObject& messagingLogin);
    void afterTimestamp(std::function<void(const QString&)> next);
    // The callback runs only while this join is under way, so it may use this object.
    void request(const QString& url, std::function<void(const QJsonObject& data)> onData,
                 FailureLog log = FailureLog::Quiet, DataNeed need = DataNeed::Object);
    void handOver(const QJsonObject& messagingLogin, const QJsonObject& storage);
    // A reply other than 200: its message, and the join ends.
    void refuse(const QJsonObject& reply);
    void retryLater();
    void finish();
    // Whether a callback still belongs to the join under way.
    bool isCurrent(quint64 id) const { return m_busy && id == m_joinId; }

    QPointer<QObject> m_view;
    std::function<void(std::shared_ptr<ExamBasePapersModel>)> m_onJoined;
    std::shared_ptr<ExamBasePapersModel> m_paper;
    bool m_busy = false;
    quint64 m_joinId = 0;
    TaskHandle m_retry;
};

}  // namespace velmora
