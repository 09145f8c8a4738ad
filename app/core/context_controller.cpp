/*
 * A base that ties a QML page controller to the AppContext found through its engine, and calls the
 * subclass's attach() hook once the context is set.
 */
#include "context_controller.h"

#include "app_context.h"
#include "session.h"

void ContextController::componentComplete()
{
    if (auto context = AppContext::of(this))
        attachTo(std::move(context));
}

const SignedInUser &ContextController::signedInUser() const
{
    // A shared empty user, returned by reference whenever no context or no signed-in user exists.
    static const SignedInUser nobody;
    if (!m_context || !m_context->session().user())
        return nobody;
    return *m_context->session().user();
}

void ContextController::attachTo(std::shared_ptr<AppContext> context)
{
    m_context = std::move(context);
    attach();
}
