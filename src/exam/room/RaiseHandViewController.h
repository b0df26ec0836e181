#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

class ThreeStateButton;
class VideoFrameView;

// The link-mic panel's page: the invigilator's video, a video-off picture over it, and the hang-up
// button, which only posts "user_hang_up".
class RaiseHandViewController : public QWidget {
    Q_OBJECT
public:
    explicit RaiseHandViewController(QWidget* parent = nullptr);

    void showBack();
    void hideBack();

    VideoFrameView* mainView() const { return m_mainView; }
    QLabel* backImgView() const { return m_backImgView; }
    ThreeStateButton* hangUpBtn() const { return m_hangUpBtn; }
    ThreeStateButton* nextBtn() const { return m_nextBtn; }

private:
    VideoFrameView* m_mainView;
    QLabel* m_backImgView;
    ThreeStateButton* m_nextBtn;
    ThreeStateButton* m_hangUpBtn;
};

}  // namespace velmora
