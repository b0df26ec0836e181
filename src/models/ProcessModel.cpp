/*
 * Builds a forbidden-program record from a reply object, with the name kept as text and the
 * programName text split into a list of program names.
 */
#include "models/ProcessModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<ProcessModel> ProcessModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<ProcessModel>();
    model->initWithDict(dict);
    return model;
}

void ProcessModel::initWithDict(const QJsonObject& dict)
{
    name = fields::text(dict, u"name");
    const QString joined = fields::text(dict, u"programName");
    // An empty or absent programName gives an empty list, because QString::split on "" would give
    // one empty entry; "a;;b" still gives three entries, the middle one empty.
    programNames = joined.isEmpty() ? QStringList() : joined.split(u';');
}

}  // namespace velmora
