/*
 * Shows a StringGridModel as a table whose selection is always whole rows. That selection is kept
 * in step with the model's own selection in both directions, and syncing_ stops each side's update
 * from echoing back to the other. The model numbers grid rows from 1 while Qt indexes count from
 * 0, hence the +1 and -1 at every exchange. freeze_columns lays a second QTableView over the left
 * columns; it shares the model, the delegate and the selection model. update_frozen keeps that
 * overlay's widths, size and vertical scroll in line, and eventFilter passes its mouse events on
 * to the grid. Column widths are kept in QSettings under section_ and are loaded no narrower than
 * fit_width.
 */
#include "grid_view.h"

#include "mark_colours.h"
#include "string_grid.h"

#include <QApplication>
#include <QScrollBar>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace mixora {
namespace {

// Paints the number column like a fixed grid column; other cells as the model says.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // A nonzero MarkRole takes its background and text colour from mark_colours; a zero mark
        // leaves the model's own styling.
        const int mark = index.data(StringGridModel::MarkRole).toInt();
        if (mark == 0) return;
        option->backgroundBrush = mark_background(mark);
        option->palette.setColor(QPalette::Text, mark_foreground());
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Column 0 is painted by hand, like a header: a button-coloured fill, a mid-coloured line
        // on the right edge and the text inset by 2 px. Because the base paint is never called
        // here, neither a mark nor the row selection colours it.
        if (index.column() == 0) {
            painter->fillRect(option.rect, option.palette.button());
            painter->setPen(option.palette.mid().color());
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            painter->setPen(option.palette.buttonText().color());
            painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              index.data().toString());
            return;
        }
        QStyleOptionViewItem opt(option);
        // The selected state is dropped, so the base paint draws the mark background set up by
        // initStyleOption. A 2 px highlight frame, inset by 1 px so it stays inside the cell, then
        // shows the selection.
        if (index.data(StringGridModel::MarkRole).toInt() != 0 && (opt.state & QStyle::State_Selected)) {
            // A marked cell keeps its mark colour inside a selected row, framed by the selection.
            opt.state &= ~QStyle::State_Selected;
            QStyledItemDelegate::paint(painter, opt, index);
            painter->setPen(QPen(option.palette.highlight().color(), 2));
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
            return;
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

} // namespace

StringGridView::StringGridView(StringGridModel* model, const QString& section, QWidget* parent)
    : QTableView(parent), grid_(model), section_(section) {
    // The model must be set first: selectionModel(), connected further down, exists only after
    // setModel.
    setModel(model);
    // The delegate is parented to this view and is reused by the frozen overlay, so both paint
    // column 0 and the marks alike.
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The row numbers come from column 0, which the delegate paints as the number column, so the
    // vertical header is not needed.
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setMinimumSectionSize(18);
    horizontalHeader()->setFixedHeight(22);
    horizontalHeader()->setDefaultSectionSize(70);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = palette();
    // Alternate rows use the application's window colour rather than the style's default alternate
    // base.
    pal.setColor(QPalette::AlternateBase, QApplication::palette().color(QPalette::Window));
    setPalette(pal);

    // Watched for tooltips, which eventFilter answers with header_hint_.
    horizontalHeader()->viewport()->installEventFilter(this);
    // Clicking the header row leaves no row selected.
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this] {
        // Both selections are cleared here, the view's and the model's, since the model has its
        // own selection_top and selection_bottom.
        clearSelection();
        grid_->clear_selection();
        emit header_released();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StringGridView::view_selection_changed);
    connect(model, &StringGridModel::selection_changed, this, &StringGridView::model_selection_changed);
    // After a reset the view re-selects whatever rows the model still reports as selected.
    connect(model, &QAbstractItemModel::modelReset, this, &StringGridView::model_selection_changed);
}

int StringGridView::fit_width(int column) const {
    // The header's caption and the column's texts whole, with the cell's margins.
    int widest = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(grid_->cell(0, column)) + 14;
    const QFontMetrics cells(font());
    for (const QString& t : column_texts_.value(column)) widest = qMax(widest, cells.horizontalAdvance(t) + 12);
    return widest;
}

// Each column's width is filed under its index as the key, inside the section_ group. Missing
// defaults fall back to 70.
void StringGridView::load_column_widths(const QList<int>& defaults) {
    QSettings settings(QStringLiteral("Mixora"), QStringLiteral("Column"));
    settings.beginGroup(section_);
    for (int c = 0; c < grid_->col_count(); ++c) {
        // Never narrower than what the column must show whole: a width kept from a run in another
        // language, or from before, does not cut a caption or an entry.
        const int fit = fit_width(c);
        const int fallback = qMax(defaults.value(c, 70), fit);
        const int width = settings.value(QString::number(c), fallback).toInt();
        // Stored widths outside 8..2000 are ignored. Example: with default 70 and fit 90, a stored
        // 60 becomes 90, a stored 120 stays 120, and a stored 5000 gives the fallback, 90.
        setColumnWidth(c, width >= 8 && width <= 2000 ? qMax(width, fit) : fallback);
    }
    // The overlay is resized to the new widths of the frozen columns.
    update_frozen();
}

void StringGridView::fit_columns() {
    // Columns are only ever widened, never narrowed.
    for (int c = 0; c < grid_->col_count(); ++c) setColumnWidth(c, qMax(columnWidth(c), fit_width(c)));
    update_frozen();
}

int StringGridView::full_width() const {
    // The frame counts twice (left and right) and the vertical scroll bar is included whether or
    // not it is showing.
    int w = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < grid_->col_count(); ++c) w += columnWidth(c); // the most any instrument shows
    return w;
}

void StringGridView::freeze_columns(int count) {
    // The overlay is built only on the first call; later calls just change how many columns it
    // covers.
    frozen_count_ = count;
    if (!frozen_) {
        frozen_ = new QTableView(this);
        frozen_->setObjectName(objectName() + QStringLiteral("_frozen"));
        frozen_->setModel(grid_);
        // Sharing the selection model makes the selected rows show in both views at once without
        // any syncing.
        frozen_->setSelectionModel(selectionModel());
        frozen_->setItemDelegate(itemDelegate());
        frozen_->setFocusPolicy(Qt::NoFocus);
        frozen_->setEditTriggers(NoEditTriggers);
        frozen_->setSelectionBehavior(SelectRows);
        frozen_->setAlternatingRowColors(true);
        frozen_->setPalette(palette());
        frozen_->setWordWrap(false);
        frozen_->setCornerButtonEnabled(false);
        frozen_->verticalHeader()->hide();
        // The header heights and the row height match the grid's, so the overlay's rows line up
        // with the grid's rows.
        frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
        frozen_->horizontalHeader()->setFont(horizontalHeader()->font());
        frozen_->horizontalHeader()->setDefaultAlignment(horizontalHeader()->defaultAlignment());
        frozen_->horizontalHeader()->setHighlightSections(false);
        // The overlay's widths are never set by the user on it; they follow the grid through
        // sectionResized below.
        frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setFrameShape(QFrame::NoFrame);
        frozen_->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));
        // Clicks, the wheel and the context menu act as on the grid itself, on the same row.
        frozen_->viewport()->installEventFilter(this);
        frozen_->horizontalHeader()->viewport()->installEventFilter(this);
        // Scrolling is synced one way only, grid to overlay; the overlay has no scroll bars and
        // forwards its wheel events to the grid.
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            // A resized frozen column is copied to the overlay; update_frozen then recomputes the
            // overlay's total width.
            if (column < frozen_count_) frozen_->setColumnWidth(column, size);
            update_frozen();
        });
        // Any change in the column count or the captions can change which columns are hidden and
        // how wide the overlay must be.
        connect(grid_, &QAbstractItemModel::modelReset, this, &StringGridView::update_frozen);
        connect(grid_, &QAbstractItemModel::columnsInserted, this, &StringGridView::update_frozen);
        connect(grid_, &QAbstractItemModel::columnsRemoved, this, &StringGridView::update_frozen);
        connect(grid_, &QAbstractItemModel::headerDataChanged, this, &StringGridView::update_frozen);
    }
    update_frozen();
    frozen_->show();
}

// Every column from frozen_count_ on is hidden in the overlay. Example: frozen_count_ 2 with
// widths 40 and 70 gives an overlay 111 px wide, the extra pixel taking the 1 px right border of
// its style sheet.
void StringGridView::update_frozen() {
    if (!frozen_) return;
    int width = 0;
    for (int c = 0; c < grid_->columnCount(); ++c) {
        const bool frozen = c < frozen_count_;
        frozen_->setColumnHidden(c, !frozen);
        if (frozen) {
            frozen_->setColumnWidth(c, columnWidth(c));
            width += columnWidth(c);
        }
    }
    // The overlay sits inside the grid's frame and covers the header and the viewport, but not the
    // horizontal scroll bar.
    frozen_->setGeometry(frameWidth(), frameWidth(), width + 1, viewport()->height() + horizontalHeader()->height());
    // The overlay's vertical position is re-applied because a resize may have moved the grid's
    // scroll.
    frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void StringGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The overlay is resized after the base handler, once the viewport has its new height.
    update_frozen();
}

QModelIndex StringGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Moving left onto a column under the frozen ones scrolls it out from under them.
    if (frozen_ && action == MoveLeft && current.column() >= frozen_count_) {
        int frozen_width = 0;
        for (int c = 0; c < frozen_count_; ++c) frozen_width += columnWidth(c);
        const int x = visualRect(current).topLeft().x();
        // Example: frozen width 110 and a target cell whose left edge is at x = 60; the scroll
        // value drops by 50, so the cell's left edge lands at 110, just right of the frozen
        // columns.
        if (x < frozen_width) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - frozen_width);
    }
    return current;
}

void StringGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Whole rows are selected: selecting one never scrolls the grid sideways.
    if (frozen_ && index.isValid()) {
        const int sideways = horizontalScrollBar()->value();
        // The base may scroll in both directions; the sideways value taken before the call is
        // restored afterwards. Without an overlay, the default behaviour applies.
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    QTableView::scrollTo(index, hint);
}

void StringGridView::save_column_widths() const {
    QSettings settings(QStringLiteral("Mixora"), QStringLiteral("Column"));
    settings.beginGroup(section_);
    // Only the model's visible_columns are saved, under the same organisation, application and
    // group that load_column_widths reads.
    for (int c = 0; c < grid_->visible_columns(); ++c) settings.setValue(QString::number(c), columnWidth(c));
}

int StringGridView::grid_row_at(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    // A Qt row is converted to a 1-based grid row, and an invalid index gives 0.
    return index.isValid() ? index.row() + 1 : 0;
}

void StringGridView::mousePressEvent(QMouseEvent* event) {
    // The right-button press itself never reaches QTableView; a synthetic left press and release
    // take its place. The context menu arrives as its own event afterwards.
    if (event->button() == Qt::RightButton) {
        // The row under the pointer is selected before the context menu opens.
        QMouseEvent left(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                         Qt::LeftButton, Qt::LeftButton, event->modifiers());
        QTableView::mousePressEvent(&left);
        QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->scenePosition(),
                            event->globalPosition(), Qt::LeftButton, Qt::NoButton, event->modifiers());
        QTableView::mouseReleaseEvent(&release);
        return;
    }
    QTableView::mousePressEvent(event);
}

void StringGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler runs first. The emitted row is 1-based, while the column stays the model's
    // 0-based column.
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        emit cell_double_clicked(index.row() + 1, index.column());
}

bool StringGridView::eventFilter(QObject* watched, QEvent* event) {
    // The overlay swallows these events. The positions inside them are local to its viewport and
    // are reused as they are, which works because both viewports start at the same point under
    // headers of equal height.
    if (frozen_ && watched == frozen_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            // The frozen columns lie over the grid's own viewport at the same place: the grid
            // takes the event there and finds the same row.
            QCoreApplication::sendEvent(viewport(), event);
            return true;
        default: return QTableView::eventFilter(watched, event);
        }
    }
    const bool frozen_header = frozen_ && watched == frozen_->horizontalHeader()->viewport();
    // The press is consumed, so the overlay's own header does not act on it, for example by
    // sorting or selecting a column.
    if (frozen_header && event->type() == QEvent::MouseButtonPress) {
        // The header row: no row stays selected, as on the grid's own header.
        clearSelection();
        grid_->clear_selection();
        emit header_released();
        return true;
    }
    if (event->type() == QEvent::ToolTip && (watched == horizontalHeader()->viewport() || frozen_header)) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // watched is a header's viewport, and its parent is the QHeaderView. logicalIndexAt gives
        // -1 outside any section, and then no hint is asked for.
        const int column = static_cast<QHeaderView*>(static_cast<QWidget*>(watched)->parentWidget())->logicalIndexAt(help->pos());
        const QString hint = header_hint_ && column >= 0 ? header_hint_(column) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, static_cast<QWidget*>(watched));
        // An empty hint hides any tooltip already showing. True is returned either way, so the
        // header never shows a tooltip of its own.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void StringGridView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // With any modifier held, these keys go to QTableView as usual.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) &&
        event->modifiers() == Qt::NoModifier) {
        emit open_requested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void StringGridView::view_selection_changed() {
    if (syncing_) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Example: selected Qt rows 2, 3 and 4 give top 3 and bottom 5. With nothing selected, -1 and
    // -1 are passed to the model.
    int top = -1, bottom = -1;
    for (const QModelIndex& i : rows) {
        const int r = i.row() + 1;
        top = top < 0 ? r : qMin(top, r);
        bottom = qMax(bottom, r);
    }
    // syncing_ is set so that, if select_rows emits selection_changed, model_selection_changed
    // returns without touching the view.
    syncing_ = true;
    grid_->select_rows(top, bottom);
    syncing_ = false;
}

void StringGridView::model_selection_changed() {
    if (syncing_) return;
    syncing_ = true;
    clearSelection();
    // A selection_top below 1 means the model has no selection, so the view is left empty.
    if (grid_->selection_top() >= 1) {
        const QItemSelection sel(grid_->index(grid_->selection_top() - 1, 0),
                                 grid_->index(grid_->selection_bottom() - 1, grid_->visible_columns() - 1));
        selectionModel()->select(sel, QItemSelectionModel::Select);
        // The current index moves to the top row without changing the selection just made.
        selectionModel()->setCurrentIndex(grid_->index(grid_->selection_top() - 1, 0), QItemSelectionModel::NoUpdate);
    }
    syncing_ = false;
    // The viewport is repainted so that the mark frames drawn around selected cells follow the new
    // selection.
    viewport()->update();
}

} // namespace mixora
