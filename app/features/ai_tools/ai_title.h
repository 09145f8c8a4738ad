#pragma once

#include "vellora_app_export.h"

#include <QString>

#include <memory>
#include <qcorotask.h>

class AppContext;

// A short title for a transcript's text, as the backend suggests it. A refused answer or an
// empty suggestion throws AppError with the reason, so no caller ever shows a blank title.
VELLORA_APP_EXPORT QCoro::Task<QString> suggestTitle(std::shared_ptr<AppContext> context,
                                                     QString sub, QString text);
