/*
 * Wraps a QWebEngineView as an ExamWebView, using an off-the-record profile that this object takes
 * over. The page's loading outcomes become didFinishNavigation or didFailNavigation on the
 * delegate. When showConsole is set, two document-creation scripts and a ScriptMessageReceiver
 * published as "velmoraBridge" carry the page's postMessage calls back as didReceiveScriptMessage.
 * evaluateJavaScript wraps each script in a try/catch and unpacks the resulting pair into a value
 * or an error text.
 */
#include "exam/module/WebEngineExamView.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace velmora {

namespace {

// Gives the page window.webkit.messageHandlers.{log,clienPostMessage}.postMessage and forwards
// every call over the web channel; calls made before the channel is up wait in order.
const char* const kBridgeShim = R"JS(
(function () {
    if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.clienPostMessage)
        return;
    var queue = [];
    var receiver = null;
    var topLevel = (window === window.top);
    function send(name, body) {
        if (receiver)
            receiver.post(name, body === undefined ? null : body, topLevel);
        else
            queue.push([name, body]);
    }
    function handler(name) {
        return { postMessage: function (body) { send(name, body); } };
    }
    window.webkit = window.webkit || {};
    window.webkit.messageHandlers = { log: handler('log'), clienPostMessage: handler('clienPostMessage') };
    var connecting = false;
    function connect() {
        if (connecting || typeof qt === 'undefined' || !qt.webChannelTransport)
            return;
        connecting = true;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            receiver = channel.objects.velmoraBridge;
            var waiting = queue;
            queue = [];
            waiting.forEach(function (m) { send(m[0], m[1]); });
        });
    }
    connect();
    if (!connecting)
        document.addEventListener('DOMContentLoaded', connect);
})();
)JS";

// The console hook: every console.log of the main frame also goes to the "log" handler.
const char* const kConsoleHook =
    "console.log = (function(oriLogFunc){    return function(str)    {    "
    "window.webkit.messageHandlers.log.postMessage(str);    oriLogFunc.call(console,str);    }    })(console.log);";

// Running at document creation makes the handlers exist before the page's own scripts run. The
// main world lets those scripts see window.webkit, and only the top-level frame gets them.
QWebEngineScript documentScript(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

// Runs the expression and hands back [true, value] or [false, error text].
QString guarded(const QString& script)
{
    // The "\n" ends any trailing // comment in the script so it cannot swallow the closing
    // parenthesis. For example, "1+1" yields [true, 2], while an undefined name yields [false,
    // "ReferenceError: ..."].
    return QStringLiteral("(function(){try{return [true, (%1\n)];}catch(e){return [false, String(e)];}})()").arg(script);
}

}  // namespace

void ScriptMessageReceiver::post(const QString& name, const QVariant& body, bool mainFrame)
{
    // The constructor connects this signal to the delegate forwarding.
    Q_EMIT received(name, body, mainFrame);
}

QWebEngineProfile* WebEngineExamView::makeProfile(QObject* parent)
{
    auto* profile = new QWebEngineProfile(parent);  // no storage name: off the record
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

WebEngineExamView::WebEngineExamView(const ExamWebViewOptions& options, QWidget* parent, QWebEngineProfile* profile)
    : m_profile(profile)
{
    // As a child of this object, the profile is deleted only after the destructor body has deleted
    // the view.
    m_profile->setParent(this);
    // The name is appended after a space to the default user agent. An empty name leaves the agent
    // unchanged.
    if (!options.applicationName.isEmpty())
        m_profile->setHttpUserAgent(m_profile->httpUserAgent() + QLatin1Char(' ') + options.applicationName);

    // The view belongs to the caller's parent widget, not to this object. m_view is a QPointer, so
    // it becomes null if that parent deletes the view first, which is why the later methods check
    // it.
    m_view = new QWebEngineView(parent);
    auto* page = new QWebEnginePage(m_profile, m_view);
    m_view->setPage(page);
    // Only the succeeded and failed statuses reach the delegate; other statuses are ignored. A
    // failure is reported as "errorString (code) url", with the query and fragment stripped from
    // the url.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (!m_delegate)
            return;
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            m_delegate->didFinishNavigation();
            return;
        }
        if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
            return;
        m_delegate->didFailNavigation(QStringLiteral("%1 (%2) %3")
                                          .arg(info.errorString())
                                          .arg(info.errorCode())
                                          .arg(info.url().toString(QUrl::RemoveQuery | QUrl::RemoveFragment)));
    });
    // Without showConsole, no channel or scripts are installed, so the delegate never receives
    // script messages.
    if (options.showConsole) {
        auto* receiver = new ScriptMessageReceiver(this);
        connect(receiver, &ScriptMessageReceiver::received, this,
                [this](const QString& name, const QVariant& body, bool mainFrame) {
                    if (m_delegate && m_view)
                        m_delegate->didReceiveScriptMessage({name, body, m_view->page()->url(), mainFrame});
                });
        m_channel = new QWebChannel(this);
        m_channel->registerObject(QStringLiteral("velmoraBridge"), receiver);
        // The channel is set on the page so the shim can find qt.webChannelTransport.
        page->setWebChannel(m_channel);
        installScripts();
    }
}

WebEngineExamView::~WebEngineExamView()
{
    // The page goes before its profile.
    delete m_view.data();
}

void WebEngineExamView::installScripts()
{
    // qwebchannel.js is read from Qt's resources and placed ahead of the shim in one script, so
    // QWebChannel is defined before the shim's connect runs.
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString channelSource;
    if (channelScript.open(QIODevice::ReadOnly))
        channelSource = QString::fromUtf8(channelScript.readAll());
    QWebEngineScriptCollection& scripts = m_view->page()->scripts();
    scripts.insert(documentScript(QStringLiteral("velmora-bridge"),
                                  channelSource + QLatin1Char('\n') + QString::fromLatin1(kBridgeShim)));
    // The console hook calls window.webkit.messageHandlers.log, which the bridge shim defines.
    scripts.insert(documentScript(QStringLiteral("velmora-console"), QString::fromLatin1(kConsoleHook)));
}

QWidget* WebEngineExamView::widget()
{
    return m_view;
}

void WebEngineExamView::load(const QUrl& url)
{
    // Each of load, reload and url does nothing, or returns an empty url, once the view is gone.
    if (m_view)
        m_view->load(url);
}

void WebEngineExamView::reload()
{
    if (m_view)
        m_view->reload();
}

QUrl WebEngineExamView::url() const
{
    return m_view ? m_view->url() : QUrl();
}

void WebEngineExamView::evaluateJavaScript(const QString& script, ScriptDone done)
{
    if (!m_view)
        return;
    // The QPointer makes a result that arrives after this object is destroyed do nothing.
    QPointer<WebEngineExamView> self(this);
    m_view->page()->runJavaScript(guarded(script), [self, done = std::move(done)](const QVariant& outcome) {
        if (!self || !done)
            return;
        const QVariantList pair = outcome.toList();
        // Any outcome that is not a two-element list is reported as an error with no value.
        if (pair.size() != 2) {
            done({}, QStringLiteral("the script did not run"));
            return;
        }
        // For example, [false, "TypeError: ..."] calls done with an empty value and that text.
        if (pair.at(0).toBool())
            done(pair.at(1), {});
        else
            done({}, pair.at(1).toString());
    });
}

}  // namespace velmora
