#include "file_chooser.h"

#include "app_error.h"
#include "logging.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <qcorosignal.h>

namespace {
// Turns the dialog's accepted() and rejected() into one signal a coroutine can await.
class DialogOutcome : public QObject
{
    Q_OBJECT
public slots:
    void accept() { emit done(true); }
    void reject() { emit done(false); }
signals:
    void done(bool accepted);
};
} // namespace

QCoro::Task<std::optional<QString>> QuickFileChooser::chooseSaveFile(SaveFileRequest request)
{
    const QVariantMap properties{
        {"title", request.title},
        {"currentFolder", QUrl::fromLocalFile(request.folder)},
        {"selectedFile",
         QUrl::fromLocalFile(request.folder + QLatin1Char('/') + request.suggestedName)},
        {"nameFilters", request.nameFilters},
        {"defaultSuffix", request.defaultSuffix}};
    return runDialog(QStringLiteral("SaveFile"), properties);
}

QCoro::Task<std::optional<QString>> QuickFileChooser::chooseOpenFile(OpenFileRequest request)
{
    const QVariantMap properties{{"title", request.title},
                                 {"currentFolder", QUrl::fromLocalFile(request.folder)},
                                 {"nameFilters", request.nameFilters}};
    return runDialog(QStringLiteral("OpenFile"), properties);
}

QCoro::Task<std::optional<QString>> QuickFileChooser::runDialog(QString mode,
                                                                QVariantMap properties)
{
    if (!m_engine)
        throw AppError(QStringLiteral("No window to show the file dialog in"));
    QQmlComponent component(m_engine);
    component.setData(
        QStringLiteral("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.%1 }")
            .arg(mode)
            .toUtf8(),
        QUrl());
    std::unique_ptr<QObject> dialog(component.create());
    if (!dialog) {
        qCWarning(lcApp).noquote() << "❌ The file dialog did not load:" << component.errorString();
        throw AppError(QStringLiteral("The file dialog is not available"));
    }
    dialog->setProperty("parentWindow", QVariant::fromValue(m_parentWindow.data()));
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        dialog->setProperty(it.key().toUtf8(), it.value());

    DialogOutcome outcome;
    QObject::connect(dialog.get(), SIGNAL(accepted()), &outcome, SLOT(accept()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), &outcome, SLOT(reject()));
    QMetaObject::invokeMethod(dialog.get(), "open");
    if (!dialog->property("visible").toBool()) {
        qCWarning(lcApp) << "❌ The file dialog could not be shown";
        throw AppError(QStringLiteral("The file dialog could not be shown"));
    }
    const bool accepted = co_await qCoro(&outcome, &DialogOutcome::done);
    if (!accepted)
        co_return std::nullopt;
    const QString path = dialog->property("selectedFile").toUrl().toLocalFile();
    co_return path.isEmpty() ? std::nullopt : std::optional(path);
}

#include "file_chooser.moc"
