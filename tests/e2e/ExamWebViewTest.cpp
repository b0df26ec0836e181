// The exam web view with the real web engine on a real X server: the module loads, the sample
// exam page gets its answers through the bridge shim, and documents the bridge must not serve get
// nothing.

#include "common/LoopbackHttpServer.h"
#include "common/WaitUntil.h"
#include "ProgramPaths.h"

#include "ExamPageFiles.h"
#include "PageScript.h"

#include "exam/ExamBridge.h"
#include "exam/ExamWebView.h"
#include "exam/ExamWebViewModule.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Answers the page as the exam page does: through the pure bridge, replies evaluated in the view.
class BridgeDelegate final : public ExamWebViewDelegate {
public:
    // Keeps every message, lets ExamBridge::handle decide the answer from inputs and, when there
    // is a reply script and a view, runs it in the page and ignores its result.
    void didReceiveScriptMessage(const ScriptMessage& message) override
    {
        messages.push_back(message);
        const BridgeOutcome outcome = ExamBridge::handle(message, inputs);
        if (!outcome.replyScript.isEmpty() && view)
            view->evaluateJavaScript(outcome.replyScript, [](const QVariant&, const QString&) {});
    }
    // Each failure text is collected; AFailedLoadIsReported waits for this list to become
    // non-empty.
    void didFailNavigation(const QString& error) override { failures << error; }
    // Counts finished navigations, so a reload after the first load brings it to at least 2.
    void didFinishNavigation() override { ++finished; }

    // Requests (not console lines) that carried this request-id prefix.
    int requestsWithPrefix(const QString& prefix) const
    {
        int count = 0;
        for (const ScriptMessage& m : messages) {
            if (m.name == QLatin1String("clienPostMessage")
                && m.body.toMap().value(QStringLiteral("requestId")).toString().startsWith(prefix))
                ++count;
        }
        return count;
    }
    // Needs an exact match of the whole body; with console.log('first', 'second') only "first" is
    // sent, so "second" is never found.
    bool logged(const QString& text) const
    {
        for (const ScriptMessage& m : messages) {
            if (m.name == QLatin1String("log") && m.body.toString() == text)
                return true;
        }
        return false;
    }

    // Filled in SetUp with the exam server's origin and a token, so pages from that origin get
    // answers and others do not.
    ExamBridge::Inputs inputs;
    // Stays null until SetUp has made the view, so the delegate evaluates no reply before a view
    // exists.
    ExamWebView* view = nullptr;
    std::vector<ScriptMessage> messages;
    QStringList failures;
    int finished = 0;
};

// A 200 reply with an HTML body declared as UTF-8.
test::ScriptedReply html(const QByteArray& body)
{
    return {200, body, "text/html; charset=utf-8"};
}

// Counts the entries of environ up to the null pointer that ends it; SetUp compares the count from
// before and after the view is created.
size_t environmentSize()
{
    size_t count = 0;
    while (environ[count])
        ++count;
    return count;
}

class ExamWebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module path must be in the environment before factory() loads the module.
        qputenv("VELMORA_WEBVIEW_MODULE", VELMORA_WEBVIEW_MODULE_PATH);
        QString error;
        factory = ExamWebViewModule::factory(&error);
        ASSERT_NE(factory, nullptr) << error.toStdString();
        ASSERT_TRUE(examServer.isListening() && otherServer.isListening());
        // Both servers serve the same page and script, so in the tests only the origin differs.
        for (test::LoopbackHttpServer* server : {&examServer, &otherServer}) {
            server->reply(QStringLiteral("/client.html"), html(standin::examPageFile(QStringLiteral("client.html"))->body));
            server->reply(QStringLiteral("/exam.js"), {200, standin::examPageFile(QStringLiteral("exam.js"))->body,
                                                       "text/javascript"});
        }
        // A page of the exam origin that holds a document of another origin; that document tries
        // every way it might reach the bridge.
        examServer.reply(QStringLiteral("/framed.html"),
                         html("<!doctype html><html><body><script>console.log('framed-top');</script>"
                              "<iframe id='f' src='" + otherServer.url(QStringLiteral("/frame.html")).toUtf8()
                              + "'></iframe></body></html>"));
        // The framed document tries both its own handler and its parent's; each try that does not
        // throw adds its name, and the list reaches otherServer as the tries query of a
        // /frame-done image request.
        otherServer.reply(QStringLiteral("/frame.html"),
                          html("<!doctype html><html><body><script>"
                               "var tries = [];"
                               "try { window.webkit.messageHandlers.clienPostMessage.postMessage({code: 10001, requestId: 'frame-own'}); tries.push('own'); } catch (e) {}"
                               "try { parent.webkit.messageHandlers.clienPostMessage.postMessage({code: 10001, requestId: 'frame-parent'}); tries.push('parent'); } catch (e) {}"
                               "new Image().src = '/frame-done?tries=' + tries.join(',');"
                               "</script></body></html>"));
        delegate.inputs = {examServer.url(QString()), QStringLiteral("token-abc"), nullptr, nullptr};
        host.resize(900, 700);
        host.show();
        // The engine's start may set variables only the process start made (see prepareProcess):
        // adding one would move the environment under threads reading it.
        const bool engineStarts = !QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
        // The count is taken just before create(), which is where the engine starts.
        const size_t variables = environmentSize();
        view = factory->create({true, QStringLiteral("app_velmora mac")}, &host);
        ASSERT_NE(view, nullptr);
        // Checked only when the engine starts in this process, because only then does create() run
        // the engine's start.
        if (engineStarts) {
            EXPECT_EQ(environmentSize(), variables) << "the engine's start added variables to the environment";
        }
        view->widget()->resize(900, 700);
        view->widget()->show();
        // Set before the delegate is attached, so the first message from the page can already get
        // its reply.
        delegate.view = view.get();
        view->setDelegate(&delegate);
    }

    void TearDown() override
    {
        // The delegate is detached before the view is destroyed, so nothing the view reports while
        // it closes reaches the delegate.
        if (view)
            view->setDelegate(nullptr);
        view.reset();
    }

    // A value of the page's script, evaluated in the main frame.
    QVariant pageValue(const QString& expression) { return e2e::pageValue(*view, expression); }

    ExamWebViewFactory* factory = nullptr;
    test::LoopbackHttpServer examServer;
    test::LoopbackHttpServer otherServer;
    QWidget host;
    BridgeDelegate delegate;
    std::unique_ptr<ExamWebView> view;
};

TEST_F(ExamWebViewTest, SamplePageTakesItsTokenThroughTheShim)
{
    // Paper 2002 and part 1 go into the URL's fragment, which the page reports as the route
    // "2002/1".
    view->load(examPageUrl(examServer.url(QString()), QStringLiteral("2002"), QStringLiteral("1")));
    ASSERT_TRUE(waitUntil([&] { return pageValue(QStringLiteral("sampleExam.state.hasToken")).toBool(); }, 30s))
        << "failures: " << delegate.failures.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(pageValue(QStringLiteral("sampleExam.state.clientType")).toString(), QStringLiteral("mac"));
    EXPECT_EQ(pageValue(QStringLiteral("sampleExam.state.route")).toString(), QStringLiteral("2002/1"))
        << "the fragment reaches the page intact";
    // The suffix comes from the options passed to create() in SetUp.
    EXPECT_TRUE(pageValue(QStringLiteral("navigator.userAgent")).toString().endsWith(QStringLiteral(" app_velmora mac")));
    EXPECT_GE(delegate.finished, 1);

    // The console hook: the first argument reaches the "log" handler; a reload keeps the hook.
    pageValue(QStringLiteral("console.log('first', 'second')"));
    EXPECT_TRUE(waitUntil([&] { return delegate.logged(QStringLiteral("first")); }));
    EXPECT_FALSE(delegate.logged(QStringLiteral("second")));
    view->reload();
    // The first load already counted once, so 2 means the reload finished.
    ASSERT_TRUE(waitUntil([&] { return delegate.finished >= 2; }, 20s));
    pageValue(QStringLiteral("console.log('after reload')"));
    EXPECT_TRUE(waitUntil([&] { return delegate.logged(QStringLiteral("after reload")); }));

    // A script that throws reports its error instead of a result.
    const auto thrown = e2e::evaluate(*view, QStringLiteral("noSuchFunction('x')"));
    ASSERT_TRUE(thrown.has_value());
    EXPECT_TRUE(thrown->error.contains(QStringLiteral("noSuchFunction"))) << thrown->error.toStdString();
}

TEST_F(ExamWebViewTest, AFailedLoadIsReported)
{
    // The server is destroyed at the end of the block, so its port has no listener and the load
    // must fail.
    quint16 closedPort = 0;
    {
        test::LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    view->load(QUrl(QStringLiteral("http://127.0.0.1:%1/client.html").arg(closedPort)));
    EXPECT_TRUE(waitUntil([&] { return !delegate.failures.isEmpty(); }, 20s));
}

TEST_F(ExamWebViewTest, PageOfAnotherOriginGetsNoAnswer)
{
    view->load(examPageUrl(otherServer.url(QString()), QStringLiteral("2002"), QStringLiteral("1")));
    // Three sample- requests show the page ran; the bridge is expected not to answer them because
    // the origin is not the exam server's.
    ASSERT_TRUE(waitUntil([&] { return delegate.requestsWithPrefix(QStringLiteral("sample-")) >= 3; }, 30s))
        << "the page posts its requests";
    // A half-second pause gives any late reply time to arrive before the token state is read.
    waitUntil([] { return false; }, 500ms);
    EXPECT_FALSE(pageValue(QStringLiteral("sampleExam.state.hasToken")).toBool());
    EXPECT_EQ(pageValue(QStringLiteral("sampleExam.state.clientType")).toString(), QString());
}

TEST_F(ExamWebViewTest, SubFrameOfAnotherOriginCannotReachTheBridge)
{
    view->load(QUrl(examServer.url(QStringLiteral("/framed.html"))));
    ASSERT_TRUE(waitUntil([&] { return delegate.logged(QStringLiteral("framed-top")); }, 30s));
    // The framed document reports which of its attempts went through without an exception.
    const auto report = [&]() -> std::optional<test::RecordedRequest> {
        for (const test::RecordedRequest& request : otherServer.requests()) {
            if (request.path == QLatin1String("/frame-done"))
                return request;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return report().has_value(); }, 20s)) << "the framed document ran";
    // An empty tries value means both attempts threw.
    EXPECT_EQ(report()->query.queryItemValue(QStringLiteral("tries")), QString());
    waitUntil([] { return false; }, 500ms);
    // Neither attempt may have reached the delegate as a request, even without an exception.
    EXPECT_EQ(delegate.requestsWithPrefix(QStringLiteral("frame-")), 0);
    EXPECT_TRUE(delegate.failures.isEmpty());
}

}  // namespace
}  // namespace velmora
