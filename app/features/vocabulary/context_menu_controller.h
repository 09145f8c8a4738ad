#pragma once

#include "context_controller.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;

// The "My Vocabulary" page: the user's free-text list of names and terms for the recogniser,
// loaded from the backend each time the page opens and saved back. The text is also kept in the
// settings store, where each new recording reads it.
class VELLORA_APP_EXPORT ContextMenuController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY busyChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY busyChanged)
    Q_PROPERTY(bool canReload READ canReload NOTIFY busyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY busyChanged)
public:
    explicit ContextMenuController(QObject *parent = nullptr);
    explicit ContextMenuController(std::shared_ptr<AppContext> context, QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    // Never while a save runs: a reload then could bring the old text back over the new.
    bool canReload() const { return !m_loading && !m_saving; }
    bool canSave() const { return !m_loading && !m_saving; }

    // For QML, which cannot hold a coroutine's task.
    Q_INVOKABLE void reload() { _loadContextFromBackend(); }
    Q_INVOKABLE void save() { _saveContextToBackend(); }
    QCoro::Task<> _loadContextFromBackend();
    QCoro::Task<> _saveContextToBackend();

signals:
    void textChanged();
    void busyChanged();

private:
    void attach() override;

    QString m_text;
    bool m_loading = true;
    bool m_saving = false;
};
