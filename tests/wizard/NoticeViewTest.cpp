/*
 * Checks that the HTML view built by AgreementPage::makeHtmlView shows a notice's text, neither
 * runs nor displays an embedded script, and reports a link click without opening anything. UrlTrap
 * registers itself as the desktop handler for the web and file schemes, so any hand-off of a link
 * to the desktop lands in its list. linkPosition finds where the first anchor is drawn, so a
 * synthetic press and release can be sent to that point. The test then checks that the click
 * signal fired once, nothing was opened, the view did not navigate and the text is still shown.
 */
#include "login/AgreementPage.h"

#include "common/WaitUntil.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Stands in for the desktop's URL handlers, so any attempt to open a link is seen.
class UrlTrap : public QObject {
    Q_OBJECT
public:
    UrlTrap()
    {
        // URL handlers are global to the application, so the destructor removes the same three
        // schemes to keep the trap from outliving the test.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlTrap() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every URL the desktop would have opened, in the order it was handed over.
    QList<QUrl> opened;

public Q_SLOTS:
    // setUrlHandler calls this slot by its name "open", so renaming it without changing the
    // registration disables the trap.
    void open(const QUrl& url) { opened << url; }
};

// Where the first link of the view is drawn, in viewport coordinates.
QPoint linkPosition(QTextBrowser& view)
{
    QTextCursor cursor(view.document());
    // Blocks and fragments are walked in document order, so the result is the first anchor
    // fragment found.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor()) {
                // One character past the fragment's start puts the cursor inside the link text, so
                // the centre of its rect lands on the link rather than on its left edge.
                cursor.setPosition(it.fragment().position() + 1);
                return view.cursorRect(cursor).center();
            }
        }
    }
    // No anchor gives (-1, -1), which the test's x >= 0 assertion rejects.
    return {-1, -1};
}

TEST(NoticeView, ShowsTheTextRunsNoScriptAndFollowsNoLink)
{
    UrlTrap trap;
    QWidget parent;
    parent.resize(600, 400);
    // If the script ran, the body would become "RAN", so its absence shows it did not run.
    const QString html = QStringLiteral(
        "<h3>考试须知</h3><p>请保持安静。</p><p>见 <a href=\"https://example.invalid/rules\">考试规则</a></p>"
        "<script>document.body.innerHTML = 'RAN';</script>");
    QTextBrowser* view = AgreementPage::makeHtmlView(&parent, html);
    view->setGeometry(0, 0, 600, 400);
    parent.show();

    const QString shown = view->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("请保持安静。")));
    EXPECT_TRUE(shown.contains(QStringLiteral("考试规则")));
    // The script is neither run (its text would replace the page) nor shown.
    EXPECT_FALSE(shown.contains(QStringLiteral("RAN")));
    EXPECT_FALSE(shown.contains(QStringLiteral("innerHTML")));

    int clicks = 0;
    // Counting anchorClicked proves the synthetic click really hit the link, so the empty trap
    // below means nothing was opened.
    QObject::connect(view, &QTextBrowser::anchorClicked, view, [&clicks] { ++clicks; });
    const QPoint at = linkPosition(*view);
    ASSERT_GE(at.x(), 0);
    // The press carries the left button as held; the release carries no held buttons, as a real
    // click does.
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
    // The condition is never true, so this only runs the event loop for 50 ms to let any queued
    // opening or navigation happen.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(trap.opened.isEmpty());
    // An empty source shows the view did not navigate to the link.
    EXPECT_TRUE(view->source().isEmpty());
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("请保持安静。")));
}

}  // namespace
}  // namespace velmora

#include "NoticeViewTest.moc"
