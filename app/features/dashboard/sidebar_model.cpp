#include "sidebar_model.h"

namespace {
struct Entry
{
    SidebarModel::Page page;
    const char *label;
    const char *icon; // a Material icon's ligature name
};

constexpr Entry kEntries[] = {
    {SidebarModel::Profile, "Profile", "person"},
    {SidebarModel::Transcribe, "Transcribe", "mic"},
    {SidebarModel::Transcripts, "Transcripts", "library_books"},
    {SidebarModel::Context, "My Vocabulary", "edit_note"},
    {SidebarModel::OneWay, "One way translation", "translate"},
    {SidebarModel::TwoWay, "Two way translation", "translate"},
    {SidebarModel::Settings, "Settings", "settings"},
};
} // namespace

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::size(kEntries));
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = kEntries[index.row()];
    switch (role) {
    case PageRole:
        return int(entry.page);
    case LabelRole:
    case Qt::DisplayRole:
        return QString::fromLatin1(entry.label);
    case IconRole:
        return QString::fromLatin1(entry.icon);
    }
    return {};
}

QHash<int, QByteArray> SidebarModel::roleNames() const
{
    return {{PageRole, "page"}, {LabelRole, "label"}, {IconRole, "iconName"}};
}
