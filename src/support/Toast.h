#pragma once

#include <QObject>
#include <QString>

namespace velmora {

// Short messages shown over the front window. Until the overlay widget is installed the default
// toaster only logs, so logic can show toasts without a screen.
class Toaster {
public:
    virtual ~Toaster() = default;
    // A text-only toast.
    virtual void showText(const QString& text, QObject* view) = 0;
    // A toast with one of the named icons ("input_warn", "tip_error", ...).
    virtual void showIcon(const QString& text, const QString& icon, QObject* view) = 0;

    static Toaster& shared();
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(Toaster* toaster);
};

}  // namespace velmora
