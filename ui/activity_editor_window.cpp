/*
 * Builds the activity editor from the kFields table, with one editor per SG1 column kept in
 * fields_ by column number. It loads the form that activity_editor_show returns for the row and
 * passes the edited form to activity_editor_save. shown_ holds what the editor opened with:
 * collect() copies it and overwrites the texts from the fields, and changed() compares the two,
 * which decides the save question on close. When the workspace rebuilds its lists, the choice
 * fields and shown_ are re-translated together, and every accepted close ends with the closed
 * signal.
 */
#include "activity_editor_window.h"

#include "application.h"
#include "front.h"
#include "input_rules.h"
#include "texts.h"
#include "editor_buttons.h"
#include "window_texts.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mixora {
namespace {

// One row of kFields: the SG1 column, the object name of its field, and the object name of its
// caption label.
struct FieldDesign {
    int column;
    const char* control;
    const char* caption_name;
    bool captioned; // false: beside the field of the row above
};

// Fields in the order they are laid out.
const FieldDesign kFields[] = {
    {COL_Name, "ed_Descrizione", "lb_Descrizione", true},
    {COL_Activity, "cb_attivita", "lb_Tipo", true},
    {COL_Preset, "ed_lento", "lb_lento", true},
    {COL_Fly, "ed_volo", "lb_volo", true},
    {COL_Tolerance, "ed_tolleranza", "lb_tolleranza", true},
    {COL_Waittime, "Ed_Tempoattesa", "lb_Tempoattesa", true},
    {COL_Timeout, "ed_timeout", "lb_timeout", true},
    {COL_out_high, "ed_outveloce", "lb_outveloce", true},
    {COL_out_h_state, "Cb_outveloce", nullptr, false},
    {COL_out_slow, "ed_outlento", "lb_outlento", true},
    {COL_out_s_state, "cb_outlento", nullptr, false},
    {COL_input, "ed_ingresso", "lb_ingresso", true},
    {COL_Spill_On, "Ed_Spillon", "lb_Spillon", true},
    {COL_Spill_Off, "Ed_Spilloff", "lb_Spilloff", true},
    {COL_Corr_Volo, "ed_correzione_volo", "lb_correzione_volo", true},
    {COL_Riaggancio, "cb_riaggancio", "lb_riaggancio", true},
    {COL_out_slow_2, "ed_outlento2", "lb_outlento2", true},
};

// The four columns edited with a list; every other column gets a line edit.
bool is_choice(int col) {
    return col == COL_Activity || col == COL_out_h_state || col == COL_out_s_state || col == COL_Riaggancio;
}

QString field_text(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

} // namespace

TFActivity::TFActivity(Workspace& ws, Database& db, Front& front, int row, bool inserted, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint), ws_(ws), db_(db),
      front_(front), row_(row), inserted_(inserted) {
    setObjectName(QStringLiteral("FActivity"));
    set_caption(this, QStringLiteral("FActivity"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(window_font(13, true));
    build();
    connect(&ws_, &Workspace::lists_rebuilt, this, &TFActivity::lists_rebuilt);
    // shown_ is the baseline for changed() and therefore for the question asked on close.
    shown_ = activity_editor_show(ws_, row_);
    show_form(shown_);
    setFixedSize(461, 490);
}

void TFActivity::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 10);
    outer->setSpacing(6);

    auto* title = new QHBoxLayout;
    auto* lb_title = new QLabel(this);
    lb_title->setObjectName(QStringLiteral("lb_titolo"));
    set_caption(lb_title, QStringLiteral("FActivity.lb_titolo"));
    lb_numero = new QLabel(this);
    lb_numero->setObjectName(QStringLiteral("lb_numero"));
    title->addWidget(lb_title);
    title->addWidget(lb_numero);
    title->addStretch(1);
    outer->addLayout(title);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(1, 1);
    const ActivityEditorLayout layout = activity_editor_layout(ws_.ident);
    // -1 goes to the hints and the weight validator when the identification has no weight format;
    // otherwise its decimal count does.
    const int decimals = ws_.ident.weight_format.isEmpty() ? -1 : ws_.ident.decimals;
    int r = -1;
    for (const FieldDesign& d : kFields) {
        QWidget* w = nullptr;
        if (is_choice(d.column)) {
            auto* combo = new QComboBox(this);
            // Editable, so a text that is in no list can still be shown and typed, while NoInsert
            // keeps it out of the list items.
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(choice_items(d.column));
            ignore_wheel_without_focus(combo);
            w = combo;
        } else {
            auto* edit = new QLineEdit(this);
            const QString hint = activity_field_hint(d.column, decimals);
            // The validator follows the column: instrument text for the name, weights with the
            // instrument's decimals, whole numbers for the outputs and the input, and tenths for
            // Waittime, Timeout, Spill_On, Spill_Off and Corr_Volo.
            switch (d.column) {
            case COL_Name: edit->setValidator(new InstrumentTextValidator(edit)); break;
            case COL_Preset:
            case COL_Fly:
            case COL_Tolerance:
                edit->setValidator(weight_validator(decimals, edit));
                break;
            case COL_out_high:
            case COL_out_slow:
            case COL_out_slow_2:
            case COL_input:
                edit->setValidator(number_validator(edit));
                // The input number is capped at 5 characters; the output numbers take their limit
                // from activity_field_length.
                edit->setMaxLength(d.column == COL_input ? 5 : activity_field_length(d.column));
                break;
            default:
                edit->setValidator(tenths_validator(edit));
                break;
            }
            show_typing_rules(edit, hint);
            edit->setToolTip(hint);
            if (d.column != COL_Name) edit->setAlignment(Qt::AlignCenter);
            w = edit;
        }
        w->setObjectName(QString::fromLatin1(d.control));
        fields_.insert(d.column, w);
        if (d.captioned) {
            ++r;
            auto* caption = new QLabel(this);
            caption->setObjectName(QString::fromLatin1(d.caption_name));
            set_caption(caption, QStringLiteral("FActivity.") + caption->objectName());
            captions_.insert(d.column, caption);
            grid->addWidget(caption, r, 0);
            // The output numbers are narrow and left-aligned, leaving column 2 free for the logic
            // list that follows them in kFields.
            if (d.column == COL_out_high || d.column == COL_out_slow) {
                w->setFixedWidth(60);
                grid->addWidget(w, r, 1, Qt::AlignLeft);
            } else if (d.column == COL_Name) {
                auto* box = new QHBoxLayout;
                box->addWidget(w, 1);
                length_ = new QLabel(this);
                length_->setObjectName(QStringLiteral("lb_lunghezza"));
                box->addWidget(length_);
                grid->addLayout(box, r, 1, 1, 2);
            } else {
                grid->addWidget(w, r, 1, 1, 2);
            }
        } else {
            // An uncaptioned field reuses row r of the field before it, e.g. Cb_outveloce goes in
            // column 2 beside ed_outveloce.
            grid->addWidget(w, r, 2); // the logic list beside its output
        }
    }
    // The Corr_Volo, Riaggancio and out_slow_2 rows are shown only when activity_editor_layout
    // allows it for this identification; hidden fields still take part in collect().
    const bool correction = layout.correction_shown;
    for (int col : {int(COL_Corr_Volo), int(COL_Riaggancio)}) {
        fields_[col]->setVisible(correction);
        captions_[col]->setVisible(correction);
    }
    fields_[COL_out_slow_2]->setVisible(layout.out_slow_2_shown);
    captions_[COL_out_slow_2]->setVisible(layout.out_slow_2_shown);
    outer->addLayout(grid);
    outer->addStretch(1);

    // is_choice makes COL_Name a line edit and COL_Activity a combo, so these casts match the
    // widgets the loop built.
    ed_Descrizione = static_cast<QLineEdit*>(fields_[COL_Name]);
    cb_attivita = static_cast<QComboBox*>(fields_[COL_Activity]);
    // The limit shows: the counter beside the field fills up as the user types.
    connect(ed_Descrizione, &QLineEdit::textChanged, this, [this](const QString& t) {
        length_->setText(QStringLiteral("%1/%2").arg(t.size()).arg(ed_Descrizione->maxLength()));
    });

    add_editor_buttons(this, outer, QStringLiteral("FActivity"), QSize(120, 60), bt_salva, bt_esc);
    connect(bt_salva, &QPushButton::clicked, this, &TFActivity::bt_salvaClick);
    connect(bt_esc, &QPushButton::clicked, this, &QWidget::close);
}

void TFActivity::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate_window(this);
    QDialog::changeEvent(event);
}

// The lists now hold other texts for the same entries: each list keeps the entry it shows, and a
// typed text stays as typed.
void TFActivity::lists_rebuilt() {
    for (int col : {int(COL_Activity), int(COL_out_h_state), int(COL_out_s_state), int(COL_Riaggancio)}) {
        auto* combo = static_cast<QComboBox*>(fields_.value(col));
        const QStringList items = choice_items(col);
        QStringList old;
        for (int i = 0; i < combo->count(); ++i) old << combo->itemText(i);
        // An unchanged list leaves the combo and its text untouched.
        if (old == items) continue;
        const QString current = combo->currentText();
        const int pos = old.indexOf(current);
        // Signals are blocked while the items are swapped, so clearing and refilling the combo
        // emits no intermediate changes.
        const bool blocked = combo->blockSignals(true);
        combo->clear();
        combo->addItems(items);
        // If the shown text was item 2 of the old list and item 2 of the new list is non-empty,
        // item 2 is selected and shows its new wording. Otherwise the text is looked up unchanged
        // (index -1 when absent) and kept as the edit text.
        if (pos >= 0 && !current.isEmpty() && !items.value(pos).isEmpty()) {
            combo->setCurrentIndex(pos);
        } else {
            combo->setCurrentIndex(combo->findText(current));
            combo->setEditText(current);
        }
        combo->blockSignals(blocked);
        // What the editor opened with follows too, so a translation alone is no change to save.
        const int shown_pos = old.indexOf(shown_.texts[col]);
        if (shown_pos >= 0 && !shown_.texts[col].isEmpty() && !items.value(shown_pos).isEmpty())
            shown_.texts[col] = items[shown_pos];
    }
}

QStringList TFActivity::choice_items(int col) const {
    if (col == COL_Activity) return activity_type_items(ws_);
    if (col == COL_Riaggancio) return ws_.lists.rehook.display;
    // Both output state columns share the output logic list.
    return ws_.lists.output_logic.display;
}

void TFActivity::show_form(const ActivityForm& form) {
    lb_numero->setText(QString::number(form.number));
    // A stored text longer than the limit is shown whole; the save says what is wrong with it.
    ed_Descrizione->setMaxLength(qMax<int>(activity_field_length(COL_Name), form.texts[COL_Name].size()));
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        const QString t = form.texts[it.key()];
        if (auto* c = qobject_cast<QComboBox*>(it.value())) {
            // findText gives -1 for a text that is in no list; setEditText still shows that text.
            c->setCurrentIndex(c->findText(t));
            c->setEditText(t);
        } else if (auto* e = qobject_cast<QLineEdit*>(it.value())) {
            // A stored value longer than the field's limit is shown whole, never cut.
            if (t.size() > e->maxLength()) e->setMaxLength(int(t.size()));
            // QLineEdit::setText cuts the text to maxLength, so the limit has to be raised before
            // this call.
            e->setText(t);
        }
    }
}

ActivityForm TFActivity::collect() const {
    // Starting from shown_ keeps the members that no field edits, such as the number. Every field,
    // hidden or not, overwrites its column's text.
    ActivityForm form = shown_;
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) form.texts[it.key()] = field_text(it.value());
    return form;
}

bool TFActivity::changed() const { return collect().texts != shown_.texts; }

bool TFActivity::save() {
    // On failure the result names the column at fault; fields_.value gives null for a column with
    // no field, and then the focus stays where it is.
    const ActivitySaveResult result = activity_editor_save(db_, ws_, front_, collect());
    if (!result.saved) {
        if (QWidget* w = fields_.value(result.field)) w->setFocus();
        return false;
    }
    saved_ = true;
    return true;
}

bool TFActivity::bt_salvaClick() {
    if (!save()) return false;
    // close() runs closeEvent, which finds saved_ set, asks nothing and emits closed with saved
    // true.
    close();
    return true;
}

// Escape goes through close(), so it meets the same save question and closed signal as the
// window's close button.
void TFActivity::reject() { close(); }

void TFActivity::closeEvent(QCloseEvent* event) {
    // The question comes only for unsaved edits. Answering no, or a successful save, lets the
    // window close; a failed save keeps it open.
    if (!saved_ && changed() && front_.ask(text(T_SalvareModifiche), Question) && !save()) {
        event->ignore(); // the input stays for the user to mend
        return;
    }
    // Emitted on every accepted close; saved_ is false when the user declined to save or nothing
    // was changed.
    emit closed(row_, inserted_, saved_);
    event->accept();
}

} // namespace mixora
