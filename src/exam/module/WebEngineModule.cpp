#include "exam/module/WebEngineModule.h"

#include "exam/module/WebEngineExamView.h"

#include <unistd.h>

namespace velmora {

namespace {

// Chromium refuses to start its sandbox as root (the headless test machines run as root); only
// then does the engine start without it. Must happen before the engine's first use.
void allowRootWithoutSandbox()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace

std::unique_ptr<ExamWebView> WebEngineModule::create(const ExamWebViewOptions& options, QWidget* parent)
{
    allowRootWithoutSandbox();
    return std::make_unique<WebEngineExamView>(options, parent);
}

}  // namespace velmora
