/*
 * Runs the recipe editor dialog, which keeps two copies of the recipe: shown_ as it was loaded and
 * form_ as the user changes it. The activity and setpoint columns each get a delegate. When a cell
 * edit is committed, the delegate passes the value to activity_chosen or setpoint_typed, which
 * update form_ and then the grid item. Each delegate registers its open editor through
 * editor_opened, so collect() can commit an edit still in progress before save() or changed() read
 * the form. Closing goes through closeEvent, which asks whether to save unsaved changes and
 * reports the outcome with closed().
 */
#include "recipe_editor_window.h"

#include "application.h"
#include "front.h"
#include "input_rules.h"
#include "texts.h"
#include "editor_buttons.h"
#include "window_texts.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QGuiApplication>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mixora {
namespace {

// The step grid; it can hand back a cell that is still being edited.
class StepGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Commits the open editor's value and then closes it; commitData must come first, or closing
    // would throw the typed value away. It returns early when the grid is not editing or the
    // editor is hidden, so an editor that has already closed is not committed a second time.
    void commit(QWidget* editor) {
        if (state() != EditingState || !editor->isVisible()) return; // closed already
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
};

// Activity cells: CB_attivita laid over the cell. Only a choice the user makes is written.
class ActivityDelegate : public QStyledItemDelegate {
public:
    // The dialog is both the parent and window_, so the delegate is destroyed with the dialog.
    explicit ActivityDelegate(TFRecipe* editor) : QStyledItemDelegate(editor), window_(editor) {}

    // The list is filled in the order of choices(), so a combo index is also an index into
    // choices_, and activity_chosen relies on that. The editor is reported through editor_opened
    // so that collect() can commit it later.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("CB_attivita"));
        combo->setMaxVisibleItems(10);
        for (const ActivityChoice& c : window_->choices()) combo->addItem(c.text, c.activity);
        ignore_wheel_without_focus(combo);
        // activated fires only on a user's pick, never on the setCurrentIndex in setEditorData.
        // The "chosen" mark is how setModelData tells the two apart, and committing and closing
        // here makes one pick end the edit.
        connect(combo, &QComboBox::activated, combo, [this, combo] {
            combo->setProperty("chosen", true);
            emit const_cast<ActivityDelegate*>(this)->commitData(combo);
            emit const_cast<ActivityDelegate*>(this)->closeEditor(combo);
        });
        window_->editor_opened(combo);
        return combo;
    }
    // Selects the entry whose data equals the activity stored in UserRole; when none matches,
    // findData gives -1 and nothing is selected.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        combo->setCurrentIndex(combo->findData(index.data(Qt::UserRole)));
    }
    // The model is not written here; the dialog updates form_ and the item. An editor closed
    // without a pick, or left with no current entry, changes nothing.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        if (combo->property("chosen").toBool() && combo->currentIndex() >= 0)
            window_->activity_chosen(index.row(), combo->currentIndex());
    }
    // Covers the cell rect plus one pixel to the right and below.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect.adjusted(0, 0, 1, 1));
    }

private:
    TFRecipe* window_;
};

// Setpoint cells: typed, accepting only what a weight can be.
class SetpointDelegate : public QStyledItemDelegate {
public:
    // decimals is -1 when the workspace has no weight format, and is passed as is to
    // weight_validator and weight_hint.
    SetpointDelegate(TFRecipe* editor, int decimals) : QStyledItemDelegate(editor), window_(editor), decimals_(decimals) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("ed_setpoint"));
        edit->setValidator(weight_validator(decimals_, edit));
        show_typing_rules(edit, weight_hint(decimals_));
        window_->editor_opened(edit);
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QLineEdit*>(editor)->setText(index.data().toString());
    }
    // Only text that differs from the cell's reaches setpoint_typed, so entering a cell and
    // leaving it unchanged never touches form_.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const QString t = static_cast<QLineEdit*>(editor)->text();
        if (t != index.data().toString()) window_->setpoint_typed(index.row(), t);
    }

private:
    TFRecipe* window_;
    int decimals_;
};

} // namespace

// shown_ stays as loaded and is the baseline for changed(); form_ is the working copy. choices_
// must be filled before build() installs the delegates, and show_rows() needs SG1 from build().
// WA_DeleteOnClose deletes the dialog once a close is accepted.
TFRecipe::TFRecipe(Workspace& ws, Database& db, Front& front, int recipe, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowCloseButtonHint), ws_(ws), db_(db), front_(front) {
    setObjectName(QStringLiteral("FRecipe"));
    set_caption(this, QStringLiteral("FRecipe"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(window_font(13, true));
    choices_ = recipe_activity_choices(ws_);
    shown_ = recipe_editor_show(ws_, recipe);
    form_ = shown_;
    build();
    show_rows();
    setFixedWidth(468);
    setMinimumHeight(400);
    // Tall enough for all the steps, where the screen allows.
    const int steps = SG1->horizontalHeader()->height() + kMaxSteps * SG1->verticalHeader()->defaultSectionSize() +
                      2 * SG1->frameWidth() + 2;
    // The height of everything except the grid: the whole layout's hint minus the grid's own.
    const int others = layout()->sizeHint().height() - SG1->sizeHint().height();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - 60 : 449;
    // Example: a 24 px header, 26 px rows and 1 px frames give 24 + 20·26 + 2 + 2 = 548, and with
    // 100 px of other controls 648; on a screen with 1040 px available, room is 980, so the dialog
    // is 648 tall. With only 500 px available, room becomes 449 and so does the height.
    resize(468, qBound(449, others + steps, qMax(room, 449)));
}

void TFRecipe::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(6);

    auto* number = new QHBoxLayout;
    auto* lb_ricetta = new QLabel(this);
    lb_ricetta->setObjectName(QStringLiteral("lb_ricetta"));
    set_caption(lb_ricetta, QStringLiteral("FRecipe.lb_ricetta"));
    lb_numero = new QLabel(QString::number(form_.number), this);
    lb_numero->setObjectName(QStringLiteral("lb_numero"));
    number->addWidget(lb_ricetta);
    number->addWidget(lb_numero);
    number->addStretch(1);
    outer->addLayout(number);

    auto* name = new QHBoxLayout;
    auto* lb_descrizione = new QLabel(this);
    lb_descrizione->setObjectName(QStringLiteral("lb_Descrizione"));
    set_caption(lb_descrizione, QStringLiteral("FRecipe.lb_Descrizione"));
    ed_Descrizione = new QLineEdit(this);
    ed_Descrizione->setObjectName(QStringLiteral("ed_Descrizione"));
    length_ = new QLabel(this);
    length_->setObjectName(QStringLiteral("lb_lunghezza"));
    // The counter shows "typed/limit", e.g. "12/40". It is connected before setText, so the stored
    // name fills it at once.
    connect(ed_Descrizione, &QLineEdit::textChanged, this, [this](const QString& t) {
        length_->setText(QStringLiteral("%1/%2").arg(t.size()).arg(ed_Descrizione->maxLength()));
    });
    // A stored name longer than the limit is shown whole; the save says what is wrong with it.
    ed_Descrizione->setMaxLength(qMax<int>(kRecipeNameLength, form_.name.size()));
    ed_Descrizione->setText(form_.name);
    ed_Descrizione->setValidator(new InstrumentTextValidator(ed_Descrizione));
    show_typing_rules(ed_Descrizione);
    name->addWidget(lb_descrizione);
    name->addWidget(ed_Descrizione, 1);
    name->addWidget(length_);
    outer->addLayout(name);

    // Column 0 holds the step numbers; the delegates serve only kActivityColumn and
    // kSetpointColumn.
    auto* grid = new StepGrid(kMaxSteps, 3, this);
    SG1 = grid;
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setHorizontalHeaderLabels({QString(), text(T_Attivita), text(T_SetPoint)});
    SG1->verticalHeader()->hide();
    SG1->setColumnWidth(0, 64);
    SG1->setColumnWidth(1, 189);
    SG1->setColumnWidth(2, 122);
    SG1->horizontalHeader()->setStretchLastSection(true);
    SG1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SG1->setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged opens an editor as soon as a cell becomes current, including through
    // setCurrentCell in save(). AnyKeyPressed lets typing start an edit.
    SG1->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    SG1->setItemDelegateForColumn(kActivityColumn, new ActivityDelegate(this));
    SG1->setItemDelegateForColumn(kSetpointColumn,
                                  new SetpointDelegate(this, ws_.ident.weight_format.isEmpty() ? -1 : ws_.ident.decimals));
    // A throwaway combo sets the row height, so the in-cell list fits its row.
    QComboBox probe;
    SG1->verticalHeader()->setDefaultSectionSize(probe.sizeHint().height());
    outer->addWidget(SG1, 1);

    SG1->horizontalHeaderItem(kSetpointColumn)
        ->setToolTip(weight_hint(ws_.ident.weight_format.isEmpty() ? -1 : ws_.ident.decimals));
    add_editor_buttons(this, outer, QStringLiteral("FRecipe"), QSize(125, 64), bt_salva, bt_esc);
    connect(bt_salva, &QPushButton::clicked, this, &TFRecipe::bt_salvaClick);
    connect(bt_esc, &QPushButton::clicked, this, &QWidget::close);
}

void TFRecipe::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate_window(this);
        // The header texts are resource texts.
        if (SG1) SG1->setHorizontalHeaderLabels({QString(), text(T_Attivita), text(T_SetPoint)});
    }
    QDialog::changeEvent(event);
}

// Creates an item in every cell of every row, which activity_chosen and setpoint_typed rely on
// when they call item(). Number cells are enabled only, so they can be neither selected nor
// edited. The activity value goes into UserRole, where setEditorData looks it up.
void TFRecipe::show_rows() {
    for (int i = 0; i < kMaxSteps; ++i) {
        const RecipeStepRow& row = form_.rows[i];
        auto* number = new QTableWidgetItem(QString::number(i + 1));
        number->setFlags(Qt::ItemIsEnabled);
        SG1->setItem(i, 0, number);
        auto* activity = new QTableWidgetItem(row.activity_text);
        activity->setData(Qt::UserRole, row.activity);
        SG1->setItem(i, kActivityColumn, activity);
        SG1->setItem(i, kSetpointColumn, new QTableWidgetItem(row.setpoint_text));
    }
}

// Out-of-range rows or choices are ignored. The item gets the new text and data, so reopening the
// editor selects the same entry.
void TFRecipe::activity_chosen(int row, int choice) {
    if (row < 0 || row >= kMaxSteps || choice < 0 || choice >= choices_.size()) return;
    choose_activity(form_.rows[row], choices_[choice]);
    SG1->item(row, kActivityColumn)->setText(choices_[choice].text);
    SG1->item(row, kActivityColumn)->setData(Qt::UserRole, choices_[choice].activity);
}

void TFRecipe::setpoint_typed(int row, const QString& t) {
    if (row < 0 || row >= kMaxSteps) return;
    type_setpoint(form_.rows[row], t);
    SG1->item(row, kSetpointColumn)->setText(t);
}

// cell_editor_ is a QPointer, so it is null once the editor has been deleted and nothing is
// committed.
void TFRecipe::commit_cell_editor() {
    if (cell_editor_) static_cast<StepGrid*>(SG1)->commit(cell_editor_);
}

// The open cell edit is committed first, so a value typed but not yet confirmed is included. The
// name is read from the field because form_ does not follow it while the user types.
RecipeForm TFRecipe::collect() {
    commit_cell_editor();
    RecipeForm form = form_;
    form.name = ed_Descrizione->text();
    return form;
}

// Calls collect(), so it also commits any open cell edit. The name is compared with shown_; rows
// count as changed by their changed flags.
bool TFRecipe::changed() {
    const RecipeForm form = collect();
    if (form.name != shown_.name) return true;
    for (const RecipeStepRow& row : form.rows)
        if (row.activity_changed || row.setpoint_changed) return true;
    return false;
}

// On a failed save, focus goes to whatever the result names: the name field, or the grid cell at
// 1-based result.row (row 3 becomes table row 2) in the setpoint or activity column. A row below 1
// with no name fault moves focus nowhere. saved_ is set only on success.
bool TFRecipe::save() {
    const RecipeSaveResult result = recipe_editor_save(db_, ws_, front_, collect());
    if (!result.saved) {
        if (result.name) {
            ed_Descrizione->setFocus();
        } else if (result.row >= 1) {
            SG1->setFocus();
            SG1->setCurrentCell(result.row - 1, result.setpoint ? kSetpointColumn : kActivityColumn);
        }
        return false;
    }
    saved_ = true;
    return true;
}

// The editor stays open when save() fails, so the user can correct what it pointed to.
bool TFRecipe::bt_salvaClick() {
    if (!save()) return false;
    close();
    return true;
}

// Escape goes through close(), so closeEvent's prompt applies instead of QDialog hiding the window
// directly.
void TFRecipe::reject() { close(); }

void TFRecipe::closeEvent(QCloseEvent* event) {
    // Asks only when unsaved changes exist. Declining closes without saving; accepting and then
    // failing to save keeps the editor open.
    if (!saved_ && changed() && front_.ask(text(T_SalvareModifiche), Question) && !save()) {
        event->ignore();
        return;
    }
    // Reports the recipe number and whether it was saved; accepting then lets WA_DeleteOnClose
    // delete the dialog.
    emit closed(form_.number, saved_);
    event->accept();
}

} // namespace mixora
