#pragma once

#include "exam/ExamWebView.h"

#include <QObject>
#include <QPointer>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace velmora {

// Receives the page's messages over the web channel; published to the page as "velmoraBridge".
class ScriptMessageReceiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void post(const QString& name, const QVariant& body, bool mainFrame);

Q_SIGNALS:
    void received(const QString& name, const QVariant& body, bool mainFrame);
};

// The exam web view on Qt WebEngine: an off-the-record profile without cache, the application name
// in the user agent and, when asked, the console hook and the two message handlers.
class WebEngineExamView final : public QObject, public ExamWebView {
    Q_OBJECT
public:
    // An off-the-record profile without cache or persistent cookies.
    static QWebEngineProfile* makeProfile(QObject* parent);

    // Takes the profile over (one of makeProfile's, used by no other view).
    WebEngineExamView(const ExamWebViewOptions& options, QWidget* parent, QWebEngineProfile* profile);
    ~WebEngineExamView() override;

    QWidget* widget() override;
    void setDelegate(ExamWebViewDelegate* delegate) override { m_delegate = delegate; }
    void load(const QUrl& url) override;
    void reload() override;
    QUrl url() const override;
    void evaluateJavaScript(const QString& script, ScriptDone done) override;

private:
    void installScripts();

    ExamWebViewDelegate* m_delegate = nullptr;
    QWebEngineProfile* m_profile;
    QPointer<QWebEngineView> m_view;
    QWebChannel* m_channel = nullptr;
};

}  // namespace velmora
