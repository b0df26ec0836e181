#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace velmora {

struct ExamBasePapersModel;
struct TRTCModel;

// What the device-check wizard tells its window. Operations do nothing unless overridden; the
// wizard sends only the first.
class MainCheckViewControllerDelegate {
public:
    virtual ~MainCheckViewControllerDelegate() = default;
    // The wizard is done: open the exam window with the joined paper and a new, empty room model.
    virtual void nextIntoInterviewMain(std::shared_ptr<TRTCModel> /*room*/,
                                       std::shared_ptr<ExamBasePapersModel> /*paper*/)
    {
    }
    virtual void openCustomService(const QVariant& /*object*/) {}
    virtual void lastPage(const QString& /*from*/) {}
    virtual void faceState(const QString& /*state*/) {}
    virtual void numJianyi() {}
    virtual void forEwmImageUrl(const QString& /*url*/) {}
};

}  // namespace velmora
