/*
 * Drives a private FolderTrail from the dialog's actions and reads folder names and subfolders
 * from the attached library controller. After each move it emits changed, so every property is
 * re-read. Without a library, names read empty and no entries are listed.
 */
#include "folder_picker.h"

using namespace library;

void FolderPicker::begin(const QString &transcriptFolderID)
{
    m_transcriptFolderID = transcriptFolderID;
    m_trail.toRoot();
    emit changed();
}

QString FolderPicker::nameOf(const QString &id) const
{
    return m_library ? m_library->_getFolderNameById(id) : QString();
}

void FolderPicker::open(const QString &recordID)
{
    if (recordID == m_transcriptFolderID)
        return; // its own folder: nothing to move into
    // The name of the folder being left is stored with its step, so the breadcrumb keeps the name
    // it had at that moment.
    m_trail.enter(recordID, nameOf(m_trail.current()));
    emit changed();
}

void FolderPicker::back()
{
    // No signal at a top-level folder or at the root, since nothing moved.
    if (m_trail.back())
        emit changed();
}

void FolderPicker::toBreadcrumb(int index)
{
    if (m_trail.toStep(index))
        emit changed();
}

void FolderPicker::toRoot()
{
    m_trail.toRoot();
    emit changed();
}

QString FolderPicker::title() const
{
    return nameOf(m_trail.current());
}

QVariantList FolderPicker::trail() const
{
    return m_trail.stepsForView();
}

bool FolderPicker::canMoveHere() const
{
    // A transcript at the root has no folder, so the root is offered to it too.
    return m_trail.current() != m_transcriptFolderID;
}

QString FolderPicker::moveText() const
{
    return m_trail.atRoot() ? QStringLiteral("Move to root (no folder)")
                            : QStringLiteral("Move here");
}

QVariantList FolderPicker::entries() const
{
    QVariantList list;
    if (!m_library)
        return list;
    // Ordered by position. The transcript's own folder is still listed, marked isCurrent, but open
    // refuses to enter it.
    const QList<FolderModel> folders = subfoldersOf(m_library->folders(), m_trail.current());
    for (const FolderModel &folder : folders)
        list << QVariantMap{{"recordID", folder.recordID},
                            {"name", folder.name},
                            {"countText", fileCountText(folder.fileCount)},
                            {"isCurrent", folder.recordID == m_transcriptFolderID}};
    return list;
}
