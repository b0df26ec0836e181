#pragma once

#include "exam/ExamWebView.h"

#include <QObject>
#include <QPointer>

class QWebEngineProfile;

namespace velmora {

// The module's entry: makes exam web views on Qt WebEngine.
class WebEngineModule final : public QObject, public ExamWebViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELMORA_EXAM_WEB_VIEW_FACTORY_IID)
    Q_INTERFACES(velmora::ExamWebViewFactory)
public:
    // The shared GL context first, then the engine itself (it starts with the first profile).
    bool startEngineStep() override;
    // Each view gets a profile of its own: the one the engine started with, else a new one.
    std::unique_ptr<ExamWebView> create(const ExamWebViewOptions& options, QWidget* parent) override;
    bool loadedOnMainThread() const override;

private:
    QPointer<QWebEngineProfile> m_readyProfile;  // until a view takes it
};

}  // namespace velmora
