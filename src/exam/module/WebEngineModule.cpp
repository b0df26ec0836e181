#include "exam/module/WebEngineModule.h"

#include "exam/module/WebEngineExamView.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThread>
#include <QWebEngineProfile>
#include <private/qopenglcontext_p.h>

namespace velmora {

namespace {

// The engine draws through the application's global shared GL context. Asked for at start, Qt
// would make that context at once and load the GL driver (about 60 MiB) into every client long
// before an exam opens; made here, it comes with the exam page. No GL context exists before it.
void provideSharedGlContext()
{
    if (qt_gl_global_share_context())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

// Set as the library is loaded, on the thread that loads it: the engine's libraries (well over
// 100 MiB to map and relocate) load with it, a long stop when that thread is the main one.
const bool g_loadedOnMainThread =
    QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();

}  // namespace

bool WebEngineModule::loadedOnMainThread() const
{
    return g_loadedOnMainThread;
}

bool WebEngineModule::startEngineStep()
{
    // The process environment it needs is made at the start of main (ExamWebViewModule::prepareProcess).
    if (!qt_gl_global_share_context()) {
        provideSharedGlContext();
        return false;
    }
    if (m_readyProfile)
        return true;
    // The engine (Chromium's browser side) starts with the first profile: the longest step.
    m_readyProfile = WebEngineExamView::makeProfile(this);
    return false;
}

std::unique_ptr<ExamWebView> WebEngineModule::create(const ExamWebViewOptions& options, QWidget* parent)
{
    while (!startEngineStep()) {
    }
    QWebEngineProfile* profile = m_readyProfile;
    m_readyProfile.clear();
    return std::make_unique<WebEngineExamView>(options, parent, profile);
}

}  // namespace velmora
