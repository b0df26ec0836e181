#pragma once

#include <QString>

namespace velmora {

// What the exam page reports to the window that hosts it. Operations do nothing unless overridden.
class InterviewViewControllerDelegate {
public:
    virtual ~InterviewViewControllerDelegate() = default;
    virtual void intoResultsLookPage() {}
    virtual void openCustomerService() {}
    virtual void before_interview() {}
    virtual void start_interview() {}
    virtual void stop_interview() {}
    virtual void pop_window_content(const QString& /*content*/, const QString& /*key*/) {}
    virtual void pop_window_close() {}
    virtual void joinRTCFail() {}
    virtual void devicesChange(int /*kind*/) {}
    virtual void recordOver() {}
    virtual void showPop(const QString& /*text*/) {}
    virtual void showRaiseWindow(const QString& /*text*/) {}
    virtual void query_timu_failed() {}
};

}  // namespace velmora
