#pragma once

#include "login/CheckPass.h"
#include "login/CheckViewControllerDelegate.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace velmora {

class CheckView;
class ThreeStateButton;

// The first page of the login window: checks the machine row by row before anybody can sign in.
// A clean pass enables the join button; a pass that finds something shows what it found, hides
// the join button and offers the close button, which ends the offending programs and checks again.
// The first pass starts when the page is created.
class CheckViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 750;
    static constexpr int kHeight = 525;

    explicit CheckViewController(QWidget* parent = nullptr);

    // The login window; not owned.
    void setDelegate(CheckViewControllerDelegate* delegate) { m_delegate = delegate; }

    void requestFromSetver();
    void joinedClick();
    void exitedClick();
    void closedClick();

    const QList<ProcessModel>& dataArray() const { return m_pass->dataArray(); }
    const QStringList& errorArray() const { return m_pass->errorArray(); }
    bool isRunningPrco() const { return m_pass->isRunningPrco(); }
    const QList<CheckView*>& listArray() const { return m_listArray; }
    ThreeStateButton* joinedBtn() const { return m_joinedBtn; }
    ThreeStateButton* closedBtn() const { return m_closedBtn; }
    ThreeStateButton* exitBtn() const { return m_exitBtn; }
    QScrollArea* scrollView() const { return m_scrollView; }
    // The summary shown under the rows; empty while there is none.
    QString summaryText() const;
    QString levelText() const;

private:
    void buildLayout();
    void passStarted();
    void itemsReady(const QList<ProcessModel>& items);
    void itemRunning(int index);
    void itemChecked(int index, bool found);
    void passFinished(const QStringList& foundNames);
    void showSummary(const QStringList& foundNames);

    CheckViewControllerDelegate* m_delegate = nullptr;
    CheckPass* m_pass;
    QList<CheckView*> m_listArray;
    QScrollArea* m_scrollView = nullptr;
    QWidget* m_documentView = nullptr;
    QWidget* m_tipView = nullptr;
    QLabel* m_summaryLabel = nullptr;
    ThreeStateButton* m_joinedBtn = nullptr;
    ThreeStateButton* m_closedBtn = nullptr;
    ThreeStateButton* m_exitBtn = nullptr;
    QLabel* m_levelLabel = nullptr;
};

}  // namespace velmora
