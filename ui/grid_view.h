#pragma once
// The view of a StringGridModel (SG1, SG2): whole-row selection, a fixed number column, change
// marks from the model, column widths kept between runs and the grids' mouse rules.

#include <QHash>
#include <QTableView>
#include <functional>

namespace mixora {

class StringGridModel;

class StringGridView : public QTableView {
    Q_OBJECT
public:
    // `section` is where the column widths are filed ("Col_size", "Col_size_Ricette").
    StringGridView(StringGridModel* model, const QString& section, QWidget* parent = nullptr);

    StringGridModel* grid() const { return grid_; }
    void load_column_widths(const QList<int>& defaults);
    void save_column_widths() const;
    // The grid row (1 = first data row) under a point of the viewport; 0 for none.
    int grid_row_at(const QPoint& pos) const;
    // What a column's header says when the pointer rests on it (its unit and range); asked
    // each time, so that it follows the instrument and the language.
    void set_header_hint(std::function<QString(int column)> hint) { header_hint_ = std::move(hint); }
    // Keeps the first `count` columns in view when the grid scrolls sideways.
    void freeze_columns(int count);
    // Texts a column must show whole besides its header and cells (the entries of its list, the
    // widest value): the column is made at least that wide when the widths are loaded or fitted.
    void set_column_texts(int column, const QStringList& texts) { column_texts_[column] = texts; }
    // Widens every column that is narrower than its header or its texts (after a language change).
    void fit_columns();
    // The width all columns take side by side, with the frame and the vertical scroll bar.
    int full_width() const;

signals:
    void cell_double_clicked(int row, int col); // grid coordinates
    void header_released();
    void open_requested(); // Enter or F2: the selected row's editor

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void view_selection_changed();
    void model_selection_changed();

    StringGridModel* grid_;
    QString section_;
    bool syncing_ = false;
    std::function<QString(int)> header_hint_;
    QHash<int, QStringList> column_texts_;
    int fit_width(int column) const;
    void update_frozen();
    QTableView* frozen_ = nullptr; // drawn over the first columns; scrolls only up and down
    int frozen_count_ = 0;
};

} // namespace mixora
