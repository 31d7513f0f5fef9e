/*
 * Shows the entries of one history file as a table, filtered by item, field and user and by two
 * dates that can each be turned off. reload reads the file named by filename_, which show_file
 * sets. It picks the state line from the first case that applies: a read error, a damaged file, an
 * absent file, or else the result of the chain check. It then rebuilds the three filter lists and
 * the table. Every filter change calls show_entries, which keeps the matching entries in shown_
 * and refills the table. Exporting writes shown_, so the CSV holds exactly the rows the table
 * shows.
 */
#include "history_window.h"

#include "captions.h"
#include "history_report.h"
#include "texts.h"
#include "window_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace mixora {
namespace {

// Object names for the ten header captions, looked up with the "FHistory." prefix. Their order
// must match the ten cells built in show_entries.
const char* const kColumns[] = {"col_n",    "col_ora",   "col_utente", "col_programma", "col_origine",
                                "col_voce", "col_campo", "col_prima",  "col_dopo",      "col_strumento"};

// The choices of a filter list: "(tutti)" first (no choice), then `values` in order.
void set_choices(QComboBox* box, const QStringList& values) {
    // The current choice is kept by its data across the refill. When it no longer exists, findData
    // gives -1 and the list falls back to index 0, the "all" entry, whose data is an empty string.
    const QString kept = box->currentIndex() > 0 ? box->currentData().toString() : QString();
    box->clear();
    box->addItem(text(T_StoriaTutti), QString());
    for (const QString& v : values)
        box->addItem(v, v);
    const int at = box->findData(kept);
    box->setCurrentIndex(at > 0 ? at : 0);
}

QStringList sorted_unique(QStringList values) {
    values.removeDuplicates();
    // Keys without a colon give 0 for the number part, so "parameters" sorts by its key alone.
    // Example: "recipe:10", "activity:3", "recipe:9" sorts to "activity:3", "recipe:9",
    // "recipe:10".
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
        // "recipe:9" before "recipe:10".
        const QString ka = a.section(u':', 0, 0), kb = b.section(u':', 0, 0);
        if (ka != kb) return ka < kb;
        return a.section(u':', 1).toInt() < b.section(u':', 1).toInt();
    });
    return values;
}

} // namespace

TFHistory::TFHistory(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
    set_caption(this, QStringLiteral("FHistory"));
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        set_caption(l, QStringLiteral("FHistory.") + l->objectName());
        return l;
    };
    const auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Every change of a filter list refilters. fill_choices blocks these signals while it
        // refills the lists.
        connect(c, &QComboBox::currentIndexChanged, this, &TFHistory::show_entries);
        return c;
    };
    const auto date = [this](const char* check_name, const char* edit_name, QCheckBox*& check,
                             QDateEdit*& edit) {
        check = new QCheckBox(this);
        check->setObjectName(QString::fromLatin1(check_name));
        set_caption(check, QStringLiteral("FHistory.") + check->objectName());
        // The date starts at today and stays disabled until its check box is ticked.
        edit = new QDateEdit(QDate::currentDate(), this);
        edit->setObjectName(QString::fromLatin1(edit_name));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
        connect(check, &QCheckBox::toggled, edit, &QWidget::setEnabled);
        // Ticking or unticking the box refilters at once, because filter() reads a date only while
        // its box is checked.
        connect(check, &QCheckBox::toggled, this, &TFHistory::show_entries);
        connect(edit, &QDateEdit::dateChanged, this, &TFHistory::show_entries);
    };
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        set_caption(b, QStringLiteral("FHistory.") + b->objectName());
        return b;
    };
    cb_voce = combo("cb_voce");
    cb_campo = combo("cb_campo");
    cb_utente = combo("cb_utente");
    date("cb_dal", "ed_dal", cb_dal, ed_dal);
    date("cb_al", "ed_al", cb_al, ed_al);
    bt_aggiorna = button("bt_aggiorna");
    bt_esporta = button("bt_esporta");
    lb_stato = new QLabel(this);
    lb_stato->setObjectName(QStringLiteral("lb_stato"));

    // The column count is taken from kColumns, so a column added there also needs a cell added in
    // show_entries.
    grid = new QTableWidget(0, int(std::size(kColumns)), this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    set_headers();

    auto* filters = new QHBoxLayout;
    filters->addWidget(label("lb_voce"));
    filters->addWidget(cb_voce);
    filters->addWidget(label("lb_campo"));
    filters->addWidget(cb_campo);
    filters->addWidget(label("lb_utente"));
    filters->addWidget(cb_utente);
    filters->addWidget(cb_dal);
    filters->addWidget(ed_dal);
    filters->addWidget(cb_al);
    filters->addWidget(ed_al);
    filters->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lb_stato, 1);
    buttons->addWidget(bt_aggiorna);
    buttons->addWidget(bt_esporta);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    resize(980, 460);

    connect(bt_aggiorna, &QPushButton::clicked, this, &TFHistory::reload);
    connect(bt_esporta, &QPushButton::clicked, this, &TFHistory::export_clicked);
}

void TFHistory::set_headers() {
    QStringList headers;
    for (const char* c : kColumns)
        headers << caption(QStringLiteral("FHistory.") + QLatin1String(c));
    grid->setHorizontalHeaderLabels(headers);
}

void TFHistory::show_file(const QString& filename, const QString& item) {
    filename_ = filename;
    // The title shows only the file's name, not its folder.
    setWindowTitle(caption(QStringLiteral("FHistory")) + QStringLiteral(" - ") +
                   QFileInfo(filename).fileName());
    reload();
    const int at = cb_voce->findData(item);
    // Neither call blocks signals, so each index change refilters through show_entries.
    cb_voce->setCurrentIndex(item.isEmpty() || at < 0 ? 0 : at);
    if (!item.isEmpty() && at < 0) {
        // An item without entries yet: chosen all the same, showing none.
        cb_voce->addItem(item, item);
        cb_voce->setCurrentIndex(cb_voce->count() - 1);
    }
}

void TFHistory::reload() {
    // Only the last case fills entries_; in the others the lists and the table come out empty.
    entries_.clear();
    QString error;
    const auto read = read_history(filename_, &error);
    if (!read) {
        state_ = error;
    } else if (!read->problem.isEmpty()) {
        state_ = text(T_StoriaDanneggiata)
                     .arg(QFileInfo(filename_).fileName(), read->problem)
                     .section(u'\n', 0, 0);
    } else if (!read->present) {
        state_ = text(T_StoriaAssente);
    } else {
        entries_ = read->entries;
        const ChainCheck check = verify_history(entries_);
        // When the chain check fails, the state names check.first_bad instead of the entry count.
        state_ = check.whole ? text(T_StoriaIntegra).arg(entries_.size())
                             : text(T_StoriaNonCorrisponde).arg(check.first_bad);
    }
    fill_choices();
    show_entries();
}

void TFHistory::fill_choices() {
    QStringList items, fields, users;
    for (const HistoryEntry& e : entries_) {
        items << history_item_key(e);
        // Entries with an empty field add no choice, so the field list holds only fields that
        // actually occur.
        if (!e.field.isEmpty()) fields << e.field;
        users << e.user;
    }
    for (QComboBox* box : {cb_voce, cb_campo, cb_utente})
        box->blockSignals(true);
    set_choices(cb_voce, sorted_unique(items));
    fields.removeDuplicates();
    fields.sort();
    set_choices(cb_campo, fields);
    users.removeDuplicates();
    users.sort();
    set_choices(cb_utente, users);
    for (QComboBox* box : {cb_voce, cb_campo, cb_utente})
        box->blockSignals(false);
}

HistoryFilter TFHistory::filter() const {
    HistoryFilter f;
    f.item = cb_voce->currentData().toString();
    f.field = cb_campo->currentData().toString();
    f.user = cb_utente->currentData().toString();
    // The ticked dates cover whole local days, from the start of the first day to the end of the
    // last, converted to UTC. An empty data value in any list means no restriction.
    if (cb_dal->isChecked()) f.since = ed_dal->date().startOfDay().toUTC();
    if (cb_al->isChecked()) f.until = ed_al->date().endOfDay().toUTC();
    return f;
}

void TFHistory::show_entries() {
    shown_ = history_filtered(entries_, filter());
    grid->setRowCount(int(shown_.size()));
    for (int row = 0; row < shown_.size(); ++row) {
        const HistoryEntry& e = shown_[row];
        // Only write entries fill the last column, with the instrument and the result of the
        // write.
        const bool write = e.kind == QLatin1String(kKindWrite);
        const QStringList cells = {QString::number(e.seq),
                                   history_local_time(e),
                                   e.user,
                                   e.program + u' ' + e.version,
                                   e.source,
                                   e.item,
                                   e.field,
                                   e.old_value,
                                   e.new_value,
                                   write ? e.instrument + QStringLiteral(": ") + e.result : QString()};
        for (int c = 0; c < cells.size(); ++c)
            grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // The table is rebuilt from new items on each call, and the columns are then sized to their
    // contents.
    grid->resizeColumnsToContents();
    lb_stato->setText(state_ + QStringLiteral(" - ") +
                      text(T_StoriaVoci).arg(shown_.size()).arg(entries_.size()));
    // The table scrolls to its last row after each refill.
    if (!shown_.isEmpty()) grid->scrollToBottom();
}

bool TFHistory::export_to(const QString& path, QString* error) const {
    QSaveFile file(path);
    // The checks stop at the first failure, and the error is read from whichever step failed. The
    // file is replaced only if commit succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(history_csv(shown_)) < 0 || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

void TFHistory::export_clicked() {
    const QString path = QFileDialog::getSaveFileName(
        this, bt_esporta->text(), QFileInfo(filename_).absolutePath(), text(T_StoriaFiltroCsv));
    if (path.isEmpty()) return;
    QString error;
    if (!export_to(path, &error))
        QMessageBox::warning(this, windowTitle(), text(T_StoriaNonEsportata).arg(path, error));
}

void TFHistory::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        set_headers();
        // Reloading rebuilds the state line and the "all" entries, which come from text() in the
        // current language.
        reload();
    }
    QDialog::changeEvent(event);
}

} // namespace mixora
