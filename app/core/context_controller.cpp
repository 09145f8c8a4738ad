#include "context_controller.h"

#include "app_context.h"

void ContextController::componentComplete()
{
    if (auto context = AppContext::of(this))
        attachTo(std::move(context));
}

void ContextController::attachTo(std::shared_ptr<AppContext> context)
{
    m_context = std::move(context);
    attach();
}
