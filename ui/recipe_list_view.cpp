/*
 * Shows the recipe list as a header label, a list view and a flat footer button stacked without
 * gaps. The model's current item index and the view's current index follow each other in both
 * directions, with syncing_ stopping each update from echoing back. An event filter turns right
 * presses and keys into signals for the owning window.
 */
#include "recipe_list_view.h"

#include "recipe_list.h"
#include "window_texts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace mixora {
namespace {

// Caption at the left, the recipe number (info text) at the right.
class RecipeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Every row is 20 px high, which matches setUniformItemSizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 20);
    }
    // Draws the normal item first, then the info text right-aligned 6 px from the edge, in the
    // highlighted-text colour when selected and grey otherwise.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                              : QColor(0x60, 0x60, 0x60));
        painter->drawText(option.rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                          index.data(RecipeListModel::InfoRole).toString());
        painter->restore();
    }
};

} // namespace

RecipeListBox::RecipeListBox(RecipeListModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("List_Formula"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("List_Formula_Header"));
    set_caption(header_, QStringLiteral("Form1.List_Formula.Header"));
    header_->setFixedHeight(22);
    header_->setAlignment(Qt::AlignCenter);
    header_->setStyleSheet(QStringLiteral("background: palette(button); border: 1px solid palette(mid);"));
    list_ = new QListView(this);
    list_->setModel(model);
    list_->setItemDelegate(new RecipeItemDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setContextMenuPolicy(Qt::NoContextMenu); // the window shows PopMenu
    // Key presses go to the list itself, but mouse presses go to its viewport, so both need the
    // filter.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    footer_ = new QPushButton(this);
    footer_->setObjectName(QStringLiteral("List_Formula_Footer"));
    set_caption(footer_, QStringLiteral("Form1.List_Formula.Footer"));
    footer_->setFixedHeight(20);
    footer_->setFlat(true);
    footer_->setStyleSheet(QStringLiteral("QPushButton { background: palette(button); border: 1px solid palette(mid); }"));
    layout->addWidget(header_);
    layout->addWidget(list_, 1);
    layout->addWidget(footer_);

    connect(footer_, &QPushButton::clicked, this, &RecipeListBox::footer_clicked);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { emit item_clicked(i.row()); });
    connect(list_, &QListView::doubleClicked, this,
            [this](const QModelIndex& i) { emit item_double_clicked(i.row()); });
    // From view to model. Without syncing_, set_item_index emitting item_index_changed would run
    // follow_model and set the current index again.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (syncing_) return;
        syncing_ = true;
        model_->set_item_index(i.isValid() ? i.row() : -1);
        syncing_ = false;
    });
    // From model to view, also after a reset, which drops the view's current index; an index of -1
    // clears the selection.
    auto follow_model = [this] {
        if (syncing_) return;
        syncing_ = true;
        const int i = model_->item_index();
        if (i >= 0)
            list_->setCurrentIndex(model_->index(i));
        else
            list_->clearSelection();
        syncing_ = false;
    };
    connect(model, &RecipeListModel::item_index_changed, this, follow_model);
    connect(model, &QAbstractItemModel::modelReset, this, follow_model);
}

bool RecipeListBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The item under the pointer becomes current before the signal, so whatever the window
        // does acts on it; a press on empty space sends -1 and leaves the selection alone.
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex i = list_->indexAt(mouse->position().toPoint());
            if (i.isValid()) list_->setCurrentIndex(i);
            emit item_right_clicked(i.isValid() ? i.row() : -1);
        }
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Tab and Backtab pass on so focus can still leave the list; every other key is taken from
        // the list.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return QWidget::eventFilter(watched, event);
        // The window moves the current recipe and the selection together.
        emit key_pressed(key);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mixora
