#pragma once

#include <QComboBox>

namespace velmora {

// A pop-up button that always draws highlighted, on a faint dark background.
class MyPopUpButtonCell : public QComboBox {
    Q_OBJECT
public:
    explicit MyPopUpButtonCell(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora
