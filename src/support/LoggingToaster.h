#pragma once

#include "support/Toast.h"

namespace velmora {

// Toasts as log lines, where no window shows them (before the toast overlay is in place, tests).
class LoggingToaster final : public Toaster {
public:
    void showText(const QString& text, QObject* view) override;
    void showIcon(const QString& text, const QString& icon, QObject* view) override;
};

}  // namespace velmora
