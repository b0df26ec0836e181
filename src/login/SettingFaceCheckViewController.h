#pragma once

#include "login/SettingFaceCheckViewControllerDelegate.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace velmora {

class ExamBaseModel;
class ExamBasePapersModel;

// The face verification page, last page of the device-check wizard: a photo from the camera, its
// upload and the compare request, with an SMS-code fallback.
class SettingFaceCheckViewController : public QWidget {
    Q_OBJECT
public:
    explicit SettingFaceCheckViewController(QWidget* parent = nullptr);
    ~SettingFaceCheckViewController() override;

    void setDelegate(SettingFaceCheckViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setExamModel(std::shared_ptr<ExamBaseModel> exam) { m_examModel = std::move(exam); }
    void setPaperModel(std::shared_ptr<ExamBasePapersModel> paper) { m_paperModel = std::move(paper); }
    void setFaceState(const QString& state) { m_faceState = state; }
    const QString& faceState() const { return m_faceState; }
    // The wizard's tip button shows the page's tip panel.
    void settingTips2View();

private:
    SettingFaceCheckViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<ExamBaseModel> m_examModel;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    QString m_faceState;
};

}  // namespace velmora
