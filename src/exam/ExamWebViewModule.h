#pragma once

#include "exam/ExamWebView.h"

#include <QString>

namespace velmora {

// Loads the web view module on first use and keeps it for the rest of the run. Looks in
// $VELMORA_WEBVIEW_MODULE (a file), then beside the executable, then in ../lib/velmora.
class ExamWebViewModule {
public:
    // The module's factory, or null with the reason in *error.
    static ExamWebViewFactory* factory(QString* error = nullptr);
    static constexpr const char* kFileName = "velmora_webview.so";
};

}  // namespace velmora
