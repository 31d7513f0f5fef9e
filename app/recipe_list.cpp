/*
 * A list model of recipe captions whose row numbers are also the recipe numbers. Every edit that
 * shifts rows therefore refreshes the rows below it, for their InfoRole text. Removal and
 * replacement keep the selection within the row count.
 */
#include "recipe_list.h"

#include "register_text.h"

namespace mixora {

void RecipeListModel::set_caption(int i, const QString& caption) {
    if (i < 0 || i >= count() || captions_[i] == caption) return;
    captions_[i] = caption;
    emit dataChanged(index(i), index(i));
}

void RecipeListModel::insert(int i, const QString& caption) {
    i = qBound(0, i, count());
    beginInsertRows({}, i, i);
    captions_.insert(i, caption);
    endInsertRows();
    // The numbers below the inserted item moved by one.
    if (i + 1 < count()) emit dataChanged(index(i + 1), index(count() - 1));
}

void RecipeListModel::remove(int i) {
    if (i < 0 || i >= count()) return;
    beginRemoveRows({}, i, i);
    captions_.removeAt(i);
    endRemoveRows();
    // If the selection pointed past the new end, it moves to the last row, or to -1 when the list
    // is now empty.
    if (i < count()) emit dataChanged(index(i), index(count() - 1));
    if (item_index_ >= count()) set_item_index(count() - 1);
}

void RecipeListModel::move(int from, int to) {
    if (from < 0 || to < 0 || from >= count() || to >= count() || from == to) return;
    // A move is done as a model reset, which redraws every row with its new number; the selection
    // stays a row index.
    beginResetModel();
    captions_.move(from, to);
    endResetModel();
}

void RecipeListModel::set_captions(const QStringList& captions) {
    beginResetModel();
    captions_ = captions;
    // A selection beyond the new list becomes -1.
    if (item_index_ >= count()) item_index_ = -1;
    endResetModel();
}

void RecipeListModel::set_item_index(int i) {
    if (i < -1 || i >= count()) i = -1;
    if (i == item_index_) return;
    item_index_ = i;
    emit item_index_changed(i);
}

int RecipeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RecipeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    // Captions are shown through visible_text, so glyphless bytes appear as \x escapes. InfoRole
    // gives the 1-based recipe number, for example "3" for row 2.
    if (role == Qt::DisplayRole) return visible_text(captions_[index.row()]);
    if (role == InfoRole) return QString::number(index.row() + 1);
    return {};
}

} // namespace mixora
