#pragma once

#include <QString>

#include <memory>

namespace velmora {

struct ExamBasePapersModel;

// What the exam entry page tells the device-check wizard. Operations do nothing unless overridden;
// the page sends only the first.
class LoginFaceCheckViewControllerDelegate {
public:
    virtual ~LoginFaceCheckViewControllerDelegate() = default;
    // A paper was joined: the messaging login and the storage credentials are handed over.
    virtual void intoCheckWindow(std::shared_ptr<ExamBasePapersModel> /*paper*/) {}
    virtual void forwardMessage(const QString& /*message*/) {}
    virtual void openCustomService(const QString& /*object*/) {}
    virtual void openPopController(qint64 /*code*/, const QString& /*content*/) {}
    virtual void forEwmImageUrl(const QString& /*url*/) {}
};

}  // namespace velmora
