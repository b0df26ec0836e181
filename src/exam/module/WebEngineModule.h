#pragma once

#include "exam/ExamWebView.h"

#include <QObject>

namespace velmora {

// The module's entry: makes exam web views on Qt WebEngine.
class WebEngineModule final : public QObject, public ExamWebViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELMORA_EXAM_WEB_VIEW_FACTORY_IID)
    Q_INTERFACES(velmora::ExamWebViewFactory)
public:
    std::unique_ptr<ExamWebView> create(const ExamWebViewOptions& options, QWidget* parent) override;
};

}  // namespace velmora
