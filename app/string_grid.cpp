/*
 * Keeps a grid of texts and, for each row, a map from column to the raw register value, and shows
 * it to Qt views with grid row 0 as the horizontal header and grid rows 1.. as model rows 0...
 * Changes to the row structure go through reset or insert/remove notifications, so views and the
 * selection stay in step. A cell edit drops that cell's raw value and notifies views only for
 * visible columns. Change marks come from an outside callback set by set_mark_source and reach
 * views as MarkRole.
 */
#include "string_grid.h"

#include "register_text.h"

namespace mixora {

StringGridModel::StringGridModel(int columns, const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), visible_(columns) {
    // The header row is padded with empty texts up to the column count, and raw_ gets a matching
    // empty map, so cells_ and raw_ start with one row each and keep the same length from then on.
    QStringList header = headers;
    while (header.size() < columns_) header.append(QString());
    cells_.append(header);
    raw_.append(QMap<int, int>());
}

void StringGridModel::set_row_count(int rows) {
    // The header row always stays. For example, set_row_count(0) keeps one row, and the model then
    // shows no data rows.
    rows = qMax(rows, 1);
    if (rows == row_count()) return;
    beginResetModel();
    while (cells_.size() > rows) cells_.removeLast();
    while (cells_.size() < rows) cells_.append(QStringList(QVector<QString>(columns_)));
    // raw_ follows cells_ row for row. Rows that are cut lose their raw values, and new rows get
    // empty maps.
    raw_.resize(rows);
    // A selection that reaches past the new end is dropped as a whole rather than trimmed.
    if (sel_bottom_ >= rows) sel_top_ = sel_bottom_ = -1;
    endResetModel();
}

void StringGridModel::set_visible_columns(int columns) {
    // For example, 0 becomes 1, and more than columns_ becomes columns_. Hidden columns keep their
    // data.
    columns = qBound(1, columns, columns_);
    if (columns == visible_) return;
    beginResetModel();
    visible_ = columns;
    endResetModel();
}

QString StringGridModel::cell(int row, int col) const {
    if (row < 0 || row >= row_count() || col < 0 || col >= columns_) return {};
    return cells_[row][col];
}

void StringGridModel::set_cell(int row, int col, const QString& text) {
    if (row < 0 || row >= row_count() || col < 0 || col >= columns_) return;
    // Setting the same text returns here, so an unchanged cell keeps its raw value.
    if (cells_[row][col] == text) return;
    cells_[row][col] = text;
    raw_[row].remove(col);
    // Row 0 reaches views through headerData, and data rows shift down by one. An edit in a hidden
    // column sends no signal.
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else if (col < visible_) {
        const QModelIndex i = index(row - 1, col);
        emit dataChanged(i, i);
    }
}

void StringGridModel::set_row(int row, const QStringList& texts) {
    for (int c = 0; c < columns_; ++c) set_cell(row, c, texts.value(c));
}

void StringGridModel::insert_row(int before) {
    // The header row cannot be displaced, and row_count() appends after the last row. The model
    // row is the grid row minus one.
    before = qBound(1, before, row_count());
    beginInsertRows({}, before - 1, before - 1);
    cells_.insert(before, QStringList(QVector<QString>(columns_)));
    raw_.insert(before, QMap<int, int>());
    endInsertRows();
}

void StringGridModel::remove_row(int row) {
    if (row < 1 || row >= row_count()) return;
    beginRemoveRows({}, row - 1, row - 1);
    cells_.removeAt(row);
    raw_.removeAt(row);
    endRemoveRows();
    if (sel_bottom_ >= row_count()) clear_selection();
}

void StringGridModel::move_row(int from, int to) {
    // The header row never moves. raw_ moves with cells_ so each raw value stays with its row.
    if (from < 1 || to < 1 || from >= row_count() || to >= row_count() || from == to) return;
    beginResetModel();
    cells_.move(from, to);
    raw_.move(from, to);
    endResetModel();
}

std::optional<int> StringGridModel::raw(int row, int col) const {
    if (row < 1 || row >= row_count() || !raw_[row].contains(col)) return std::nullopt;
    return raw_[row].value(col);
}

void StringGridModel::set_raw(int row, int col, std::optional<int> value) {
    if (row < 1 || row >= row_count() || col < 0 || col >= columns_) return;
    if (value)
        raw_[row].insert(col, *value);
    else
        raw_[row].remove(col);
}

void StringGridModel::select_rows(int top, int bottom) {
    // A top outside the data rows clears the selection, and bottom is then clamped. With 5 rows,
    // select_rows(2, 1) gives 2..2 and select_rows(3, 9) gives 3..4.
    if (top < 1 || top >= row_count()) top = bottom = -1;
    if (bottom < top) bottom = top;
    if (bottom >= row_count()) bottom = row_count() - 1;
    if (top == sel_top_ && bottom == sel_bottom_) return;
    sel_top_ = top;
    sel_bottom_ = bottom;
    emit selection_changed();
}

int StringGridModel::mark(int row, int col) const {
    // The header row and the number column never carry a mark.
    if (row < 1 || col < 1 || !marks_) return 0;
    return marks_(row, col);
}

void StringGridModel::mark_changed(int row, int col) {
    if (row < 1 || row >= row_count() || col < 0 || col >= visible_) return;
    const QModelIndex i = index(row - 1, col);
    emit dataChanged(i, i, {MarkRole});
}

void StringGridModel::refresh() {
    // The last data row is grid row row_count() - 1, which is model row row_count() - 2.
    if (row_count() > 1) emit dataChanged(index(0, 0), index(row_count() - 2, visible_ - 1));
}

int StringGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : row_count() - 1;
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : visible_;
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Model row 0 is grid row 1.
    const int row = index.row() + 1, col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return visible_text(cell(row, col));
    case MarkRole:
        return mark(row, col);
    default:
        return {};
    }
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return cell(0, section);
    // Vertical header captions count from 1, so they match grid row numbers.
    return section + 1;
}

} // namespace mixora
