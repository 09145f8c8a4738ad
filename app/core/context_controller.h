#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QtQml/qqmlparserstatus.h>

#include <memory>

class AppContext;
struct SignedInUser;

// The base of every page controller: QML creates it inside the App's engine (the context is
// found through that engine when the component is complete), or a test creates it with a context
// of its own. Either way attach() runs once, with m_context set, to connect to the App's parts.
class VELLORA_APP_EXPORT ContextController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    void classBegin() override {}
    void componentComplete() override;

protected:
    explicit ContextController(QObject *parent) : QObject(parent) {}

    // For subclasses' test constructors: binds to `context` and attaches at once.
    void attachTo(std::shared_ptr<AppContext> context);
    // Connects to the App's parts and publishes what it finds there (they may have moved on
    // before the page existed).
    virtual void attach() {}
    // Who is signed in; one without identifier, name or e-mail before the context is found or
    // while nobody is.
    const SignedInUser &signedInUser() const;

    std::shared_ptr<AppContext> m_context;
};
