#pragma once

#include "login/DownloadViewControllerDelegate.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace velmora {

class ThreeStateButton;

// Content of the second-view app download panel: one QR code per phone platform.
class DownloadViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 612;
    static constexpr int kHeight = 387;
    static constexpr double kQrSize = 288;

    explicit DownloadViewController(QWidget* parent = nullptr);
    ~DownloadViewController() override;

    void setDelegate(DownloadViewControllerDelegate* delegate) { m_delegate = delegate; }
    // Shows the QR code of each address that is given; an empty one leaves its code as it was.
    void setEwm(const QString& androidUrl, const QString& iosUrl);

    // Actions.
    void closePa();
    void unhandClick();
    void showBack();
    void hideBack();

    QLabel* androidImgView() const { return m_androidImgView; }
    QLabel* iosImgView() const { return m_iosImgView; }
    QLabel* backImgView() const { return m_backImgView; }
    QWidget* mainView() const { return m_mainView; }
    ThreeStateButton* closeBtn() const { return m_closeBtn; }
    ThreeStateButton* nextBtn() const { return m_nextBtn; }

private:
    static void showCode(QLabel* view, const QString& address);

    DownloadViewControllerDelegate* m_delegate = nullptr;
    QWidget* m_mainView = nullptr;
    QLabel* m_androidImgView = nullptr;
    QLabel* m_iosImgView = nullptr;
    QLabel* m_backImgView = nullptr;
    ThreeStateButton* m_closeBtn = nullptr;
    ThreeStateButton* m_nextBtn = nullptr;
};

}  // namespace velmora
