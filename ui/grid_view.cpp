#include "grid_view.h"

#include "mark_colours.h"
#include "string_grid.h"

#include <QApplication>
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
        const int mark = index.data(StringGridModel::MarkRole).toInt();
        if (mark == 0) return;
        option->backgroundBrush = mark_background(mark);
        option->palette.setColor(QPalette::Text, mark_foreground());
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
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
    setModel(model);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setMinimumSectionSize(18);
    horizontalHeader()->setFixedHeight(22);
    horizontalHeader()->setDefaultSectionSize(70);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = palette();
    pal.setColor(QPalette::AlternateBase, QApplication::palette().color(QPalette::Window));
    setPalette(pal);

    horizontalHeader()->viewport()->installEventFilter(this);
    // Clicking the header row leaves no row selected.
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this] {
        clearSelection();
        grid_->clear_selection();
        emit header_released();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StringGridView::view_selection_changed);
    connect(model, &StringGridModel::selection_changed, this, &StringGridView::model_selection_changed);
    connect(model, &QAbstractItemModel::modelReset, this, &StringGridView::model_selection_changed);
}

void StringGridView::load_column_widths(const QList<int>& defaults) {
    QSettings settings(QStringLiteral("Mixora"), QStringLiteral("Column"));
    settings.beginGroup(section_);
    const QFontMetrics header(horizontalHeader()->font());
    for (int c = 0; c < grid_->col_count(); ++c) {
        // At least as wide as the header's caption, so no caption is cut.
        const int caption = header.horizontalAdvance(grid_->cell(0, c)) + 14;
        const int fallback = qMax(defaults.value(c, 70), caption);
        const int width = settings.value(QString::number(c), fallback).toInt();
        setColumnWidth(c, width >= 8 && width <= 2000 ? width : fallback);
    }
}

void StringGridView::save_column_widths() const {
    QSettings settings(QStringLiteral("Mixora"), QStringLiteral("Column"));
    settings.beginGroup(section_);
    for (int c = 0; c < grid_->visible_columns(); ++c) settings.setValue(QString::number(c), columnWidth(c));
}

int StringGridView::grid_row_at(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() + 1 : 0;
}

void StringGridView::mousePressEvent(QMouseEvent* event) {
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
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        emit cell_double_clicked(index.row() + 1, index.column());
}

bool StringGridView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && watched == horizontalHeader()->viewport()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int column = horizontalHeader()->logicalIndexAt(help->pos());
        const QString hint = header_hint_ && column >= 0 ? header_hint_(column) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, horizontalHeader()->viewport());
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void StringGridView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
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
    int top = -1, bottom = -1;
    for (const QModelIndex& i : rows) {
        const int r = i.row() + 1;
        top = top < 0 ? r : qMin(top, r);
        bottom = qMax(bottom, r);
    }
    syncing_ = true;
    grid_->select_rows(top, bottom);
    syncing_ = false;
}

void StringGridView::model_selection_changed() {
    if (syncing_) return;
    syncing_ = true;
    clearSelection();
    if (grid_->selection_top() >= 1) {
        const QItemSelection sel(grid_->index(grid_->selection_top() - 1, 0),
                                 grid_->index(grid_->selection_bottom() - 1, grid_->visible_columns() - 1));
        selectionModel()->select(sel, QItemSelectionModel::Select);
        selectionModel()->setCurrentIndex(grid_->index(grid_->selection_top() - 1, 0), QItemSelectionModel::NoUpdate);
    }
    syncing_ = false;
    viewport()->update();
}

} // namespace mixora
