#pragma once

#include "ai_tool.h"
#include "vellora_app_export.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <qcorotask.h>

class AppContext;

namespace ai_tools {

// The user's catalogue in the backend's order, or nothing (and a line in the log) when it could
// not be loaded: a page keeps what it had.
VELLORA_APP_EXPORT QCoro::Task<std::optional<QList<AiTool>>>
loadCatalogue(std::shared_ptr<AppContext> context, QString sub);

} // namespace ai_tools
