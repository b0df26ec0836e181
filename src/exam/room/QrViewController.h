#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace velmora {

class ThreeStateButton;

// The pairing panel's page: shows the QR code it is given; refresh and close only post
// "refreshQrClick" and "hideFourView", the exam room does the rest.
class QrViewController : public QWidget {
    Q_OBJECT
public:
    explicit QrViewController(QWidget* parent = nullptr);

    void showBack(const QImage& image);
    void showBack();
    void hideBack();
    void showCloseBtn();
    void hideCloseBtn();

    QWidget* mainView() const { return m_mainView; }
    QLabel* backImgView() const { return m_backImgView; }
    ThreeStateButton* refreshBtn() const { return m_refreshBtn; }
    ThreeStateButton* closeBtn() const { return m_closeBtn; }

private:
    QWidget* m_mainView;
    QLabel* m_backImgView;
    ThreeStateButton* m_refreshBtn;
    ThreeStateButton* m_closeBtn;
};

}  // namespace velmora
