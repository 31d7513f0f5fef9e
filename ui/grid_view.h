#pragma once
// The view of a StringGridModel (SG1, SG2): whole-row selection, a fixed number column, change
// marks from the model, column widths kept between runs and the grids' mouse rules.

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

signals:
    void cell_double_clicked(int row, int col); // grid coordinates
    void header_released();
    void open_requested(); // Enter or F2: the selected row's editor

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void view_selection_changed();
    void model_selection_changed();

    StringGridModel* grid_;
    QString section_;
    bool syncing_ = false;
    std::function<QString(int)> header_hint_;
};

} // namespace mixora
