#pragma once

#include "library_rows.h"
#include "vellora_app_export.h"

#include <QList>
#include <QString>
#include <QVariantList>

// One step of the way down to the folder shown: a folder's id and its name when the step was
// taken.
struct FolderBreadcrumb
{
    QString id;
    QString name;
    bool operator==(const FolderBreadcrumb &) const = default;
};

// A walk through the folders: the folder shown and the steps above it, oldest first, the root
// left out. The library page and the folder picker each keep one.
class VELLORA_APP_EXPORT FolderTrail
{
public:
    const QString &current() const { return m_current; }
    const QList<FolderBreadcrumb> &steps() const { return m_steps; }
    bool atRoot() const { return m_current == library::rootFolderId; }

    // Into folder `id`; the folder left (named `currentName`) becomes a step unless it is the
    // root.
    void enter(const QString &id, const QString &currentName);
    // Up to the last step; false at a top-level folder, where there is none.
    bool back();
    // To step `index`, dropping it and the steps after it.
    bool toStep(int index);
    void toRoot();

    // {id, name} per step, for the views.
    QVariantList stepsForView() const;

private:
    QString m_current = library::rootFolderId;
    QList<FolderBreadcrumb> m_steps;
};
