#include "login/DownloadViewController.h"

namespace velmora {

DownloadViewController::DownloadViewController(QWidget* parent) : QWidget(parent) {}

DownloadViewController::~DownloadViewController() = default;

void DownloadViewController::setEwm(const QString& /*androidUrl*/, const QString& /*iosUrl*/) {}

}  // namespace velmora
