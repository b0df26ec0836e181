#pragma once

#include "exam/ExamWebView.h"

#include <QString>

#include <functional>

class QObject;

namespace velmora {

// Loads the web view module and keeps it for the rest of the run. Looks in $VELMORA_WEBVIEW_MODULE
// (a file), then beside the executable, then in ../lib/velmora.
class ExamWebViewModule {
public:
    static constexpr const char* kFileName = "velmora_webview.so";

    // Call first in main, before any thread starts. The engine sets process environment variables
    // as it starts (its sandbox as root, and Qt's own); made here, they exist already then, and
    // setting one only replaces its value. Adding one would move the whole environment while other
    // threads read it without Qt's lock (GStreamer's start on the media thread).
    static void prepareProcess();

    // Gets the web engine going while the examinee is busy elsewhere: the module and the engine's
    // libraries load on a worker thread, then the engine starts on the main thread in steps, each
    // on a loop turn of its own. Does nothing once begun. Call on the main thread.
    static void warmUp();
    // Runs `ready` on the main thread once the warm-up has ended, well or not: at once when it has
    // ended, otherwise later (and never when `context` is gone by then). Begins the warm-up when
    // nothing has.
    static void whenWarm(const QObject* context, std::function<void()> ready);
    static bool isWarm();

    // The module's factory, or null with the reason in *error. Loads the module on this thread
    // when the warm-up has not loaded it.
    static ExamWebViewFactory* factory(QString* error = nullptr);
};

}  // namespace velmora
