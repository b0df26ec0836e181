#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// Which confirmation a close attempt of the exam window shows, by the window's page state.
struct ExitSheet {
    enum class Kind { OneButton, TwoButtons };
    Kind kind = Kind::TwoButtons;
    QString title;
    QString text;
    QString image;
    qint64 num = 22;
};

ExitSheet exitSheetFor(bool isColsed, int couType);

}  // namespace velmora
