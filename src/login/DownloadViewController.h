#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

// Content of the second-view app download panel: one QR code per phone platform.
class DownloadViewController : public QWidget {
    Q_OBJECT
public:
    explicit DownloadViewController(QWidget* parent = nullptr);
    ~DownloadViewController() override;

    void setEwm(const QString& androidUrl, const QString& iosUrl);
};

}  // namespace velmora
