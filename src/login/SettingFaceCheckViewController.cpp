#include "login/SettingFaceCheckViewController.h"

#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"

namespace velmora {

SettingFaceCheckViewController::SettingFaceCheckViewController(QWidget* parent) : QWidget(parent) {}

SettingFaceCheckViewController::~SettingFaceCheckViewController() = default;

void SettingFaceCheckViewController::settingTips2View() {}

}  // namespace velmora
