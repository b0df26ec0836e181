#pragma once

#include <QWidget>

namespace velmora {

// The rounded box around a login field: faint grey while its field is empty, white with a blue
// border once it holds text.
class LoginFieldBox final : public QWidget {
    Q_OBJECT
public:
    explicit LoginFieldBox(QWidget* parent = nullptr);

    void setFilled(bool filled);
    bool isFilled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_filled = false;
};

}  // namespace velmora
