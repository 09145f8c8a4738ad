/*
 * Keeps the folder shown and the breadcrumb steps above it. Every move rewrites both together, so
 * the steps always lead down to the current folder.
 */
#include "folder_trail.h"

#include <QVariantMap>

void FolderTrail::enter(const QString &id, const QString &currentName)
{
    if (!atRoot())
        m_steps.append({m_current, currentName});
    m_current = id;
}

bool FolderTrail::back()
{
    if (m_steps.isEmpty())
        return false;
    m_current = m_steps.takeLast().id;
    return true;
}

bool FolderTrail::toStep(int index)
{
    if (index < 0 || index >= m_steps.size())
        return false;
    // E.g. steps A, B, C with index 1: current becomes B and the steps shrink to A alone.
    m_current = m_steps[index].id;
    m_steps.resize(index);
    return true;
}

void FolderTrail::toRoot()
{
    m_steps.clear();
    m_current = library::rootFolderId;
}

QVariantList FolderTrail::stepsForView() const
{
    QVariantList steps;
    for (const FolderBreadcrumb &step : m_steps)
        steps << QVariantMap{{"id", step.id}, {"name", step.name}};
    return steps;
}
