#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace velmora {

// A message the page posted through window.webkit.messageHandlers.<name>.postMessage(body).
struct ScriptMessage {
    QString name;
    QVariant body;         // as the page passed it: text, number, list or map
    QUrl pageUrl;          // the main frame's document when the message arrived
    bool mainFrame = true; // posted by the top-level document
};

// What the web view tells its owner. Operations do nothing unless overridden.
class ExamWebViewDelegate {
public:
    virtual ~ExamWebViewDelegate() = default;
    virtual void didReceiveScriptMessage(const ScriptMessage& /*message*/) {}
    // A navigation of the main frame failed, provisionally or later.
    virtual void didFailNavigation(const QString& /*error*/) {}
    // A document of the main frame finished loading.
    virtual void didFinishNavigation() {}
};

struct ExamWebViewOptions {
    // Hook the page's console and give it the two message handlers ("log", "clienPostMessage").
    bool showConsole = false;
    // Appended to the engine's user agent after one blank.
    QString applicationName;
};

// The exam page's web view. It lives in a module of its own (the web engine loads only when the
// exam window opens); everything crosses the boundary through this interface.
class ExamWebView {
public:
    // The result of an evaluation and, when it threw or could not run, the error text.
    using ScriptDone = std::function<void(const QVariant& result, const QString& error)>;

    virtual ~ExamWebView() = default;
    virtual QWidget* widget() = 0;
    // Not owned; cleared with setDelegate(nullptr) before the delegate goes.
    virtual void setDelegate(ExamWebViewDelegate* delegate) = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void reload() = 0;
    virtual QUrl url() const = 0;
    // Evaluates the script in the main frame; `done` runs on the main thread, never after the view
    // is gone.
    virtual void evaluateJavaScript(const QString& script, ScriptDone done) = 0;
};

class ExamWebViewFactory {
public:
    virtual ~ExamWebViewFactory() = default;
    // Starts the web engine ahead of the first view, one step a call, so that a caller can give the
    // event loop a turn between steps: each step holds the calling (main) thread only for itself.
    // True once the engine runs and the next view will be quick to make.
    virtual bool startEngineStep() = 0;
    // The view's widget is a child of `parent`.
    virtual std::unique_ptr<ExamWebView> create(const ExamWebViewOptions& options, QWidget* parent) = 0;
    // Whether the module, and with it the web engine's libraries, was loaded on the main thread:
    // noted by the module itself as it loads, whichever thread loads it.
    virtual bool loadedOnMainThread() const = 0;
};

}  // namespace velmora

#define VELMORA_EXAM_WEB_VIEW_FACTORY_IID "org.velmora.ExamWebViewFactory/3"
Q_DECLARE_INTERFACE(velmora::ExamWebViewFactory, VELMORA_EXAM_WEB_VIEW_FACTORY_IID)
