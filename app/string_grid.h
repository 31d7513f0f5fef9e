#pragma once
// A grid of texts shown by a table view: the working copy of SG1 (activities) and SG2 (steps).
// Row 0 holds the header texts and column 0 the fixed number column, as the program has always
// counted them; the Qt side sees data rows 1.. as rows 0.. and row 0 as the horizontal header.

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace mixora {

class StringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The change mark of a cell as a number (0 none, 1 read or loaded, 2 edited); ui/ colours it.
    static constexpr int MarkRole = Qt::UserRole;

    StringGridModel(int columns, const QStringList& headers, QObject* parent = nullptr);

    // Grid rows, header row included (at least 1).
    int row_count() const { return int(cells_.size()); }
    void set_row_count(int rows);
    // Columns held (all data is kept); visible_columns() of them are shown.
    int col_count() const { return columns_; }
    int visible_columns() const { return visible_; }
    void set_visible_columns(int columns);

    QString cell(int row, int col) const;
    void set_cell(int row, int col, const QString& text);
    QStringList row(int row) const { return cells_.value(row); }
    void set_row(int row, const QStringList& texts);
    void insert_row(int before);   // an empty row before `before` (data rows only)
    void remove_row(int row);
    void move_row(int from, int to);

    // The value the instrument holds for a cell whose list has no name for it (the cell then shows
    // no entry). It belongs to the row: inserts, removals and moves carry it, a new row has none,
    // and a cell given another text loses it, since the user has then chosen a value.
    std::optional<int> raw(int row, int col) const;
    void set_raw(int row, int col, std::optional<int> value);
    QMap<int, int> raw_row(int row) const { return raw_.value(row); }

    // Selected data rows (first..last), or -1 when nothing is selected.
    int selection_top() const { return sel_top_; }
    int selection_bottom() const { return sel_bottom_; }
    void select_rows(int top, int bottom);
    void clear_selection() { select_rows(-1, -1); }

    // The change mark of a data cell (row >= 1, col >= 1); 0 when none is provided.
    void set_mark_source(std::function<int(int row, int col)> source) { marks_ = std::move(source); }
    int mark(int row, int col) const;
    // Tells the views that the mark of one cell changed.
    void mark_changed(int row, int col);
    // Repaint after marks or many cells changed.
    void refresh();

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void selection_changed();

private:
    int columns_;
    int visible_;
    QVector<QStringList> cells_;
    QVector<QMap<int, int>> raw_; // by row, as cells_: column -> register value
    int sel_top_ = -1, sel_bottom_ = -1;
    std::function<int(int, int)> marks_;
};

} // namespace mixora
