#pragma once

#include "login/LoginFaceCheckViewControllerDelegate.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Task.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace velmora {

struct ExamBaseModel;
class ExamJoin;
class ThreeStateButton;

// The exam entry page: the exam's title and time windows, one button per paper (formal, mock). Each
// paper's countdown comes from the gateway; the button counts down every 0.8 s and opens when the
// paper does. A press on an open button joins the paper.
class LoginFaceCheckViewController final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;
    static constexpr Duration kTick{800};

    explicit LoginFaceCheckViewController(QWidget* parent = nullptr);
    ~LoginFaceCheckViewController() override;

    void setDelegate(LoginFaceCheckViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }
    // Builds the page from the exam and asks for every paper's countdown; once, after the setters.
    void viewDidLoad();

    // The two buttons' actions.
    void joinFormalInterviewClick();
    void joinSimulationInterviewClick();
    // Hides the second panel.
    void closePageClick();

    ThreeStateButton* joinFormalInterviewBtn() const { return m_formalButton; }
    ThreeStateButton* joinSimulationInterviewBtn() const { return m_mockButton; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* formalTimeLabel() const { return m_formalTimeLabel; }
    QLabel* simulationTimeLabel() const { return m_simulationTimeLabel; }
    QWidget* tipView() const { return m_tipView; }
    bool isJoining() const;
    bool formalTickerRunning() const { return m_formalTicker.isActive(); }
    bool mockTickerRunning() const { return m_mockTicker.isActive(); }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void fetchCountdown(const std::shared_ptr<ExamBasePapersModel>& paper);
    void placePaper(const std::shared_ptr<ExamBasePapersModel>& paper);
    void formalTick();
    void mockTick();
    qint64 elapsedSince(qint64 base) const;
    void join(ThreeStateButton* button);
    void releaseTimers();
    int paperCount() const;
    static void styleWaiting(ThreeStateButton* button);
    static void styleOpen(ThreeStateButton* button);

    LoginFaceCheckViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<ExamBaseModel> m_examModel;
    ExamJoin* m_join = nullptr;
    bool m_loaded = false;

    QWidget* m_backView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_formalTimeLabel = nullptr;
    QLabel* m_simulationTimeLabel = nullptr;
    QLabel* m_mockCaption = nullptr;
    ThreeStateButton* m_formalButton = nullptr;
    ThreeStateButton* m_mockButton = nullptr;
    QWidget* m_tipView = nullptr;
    QLabel* m_tipLabel = nullptr;
    QWidget* m_secBackView = nullptr;
    ThreeStateButton* m_closePageBtn = nullptr;

    TaskHandle m_formalTicker;
    TaskHandle m_mockTicker;
    qint64 m_formalBase = 0;
    qint64 m_mockBase = 0;
    ObserverToken m_reloadObserver;
};

}  // namespace velmora
