#pragma once

#include <QtGlobal>

namespace velmora {

// What the prompt sheets tell their owners. Every operation does nothing unless the owner overrides
// it, so an owner implements only the answers it cares about. Each carries the sheet's `num`.

class PopWindowControllerDelegate {
public:
    virtual ~PopWindowControllerDelegate() = default;
    virtual void popWindowOkBtnClick(qint64 /*num*/) {}
};

class PopWindowController2Delegate {
public:
    virtual ~PopWindowController2Delegate() = default;
    // Arrives 0.5 s after the sheet has gone.
    virtual void popWindowTwoButtonOkBtnClick(qint64 /*num*/) {}
    virtual void popWindowTwoButtonCancelBtnClick(qint64 /*num*/) {}
};

class PopWindowController3Delegate {
public:
    virtual ~PopWindowController3Delegate() = default;
    virtual void pop3WindowButtonOkBtnClick(qint64 /*num*/) {}
};

class UpgradeWindowControllerDelegate {
public:
    virtual ~UpgradeWindowControllerDelegate() = default;
    // Arrives while the sheet is still up; it is dismissed right after.
    virtual void popWindowOkBtnClick(qint64 /*num*/) {}
};

// The content views report their buttons to their window controller.

class PopViewControllerDelegate {
public:
    virtual ~PopViewControllerDelegate() = default;
    virtual void submitBtnClick() {}
};

class PopViewController2Delegate {
public:
    virtual ~PopViewController2Delegate() = default;
    virtual void submitBtnClick() {}
    virtual void cancelBtnClick() {}
};

class PopViewController3Delegate {
public:
    virtual ~PopViewController3Delegate() = default;
    virtual void submitBtnClick() {}
    virtual void cancelBtnClick() {}
};

class UpgradeViewControllerDelegate {
public:
    virtual ~UpgradeViewControllerDelegate() = default;
    virtual void submitBtnClick() {}
    virtual void cancelBtnClick() {}
};

}  // namespace velmora
