#pragma once
// TFHistory: the change history of the current data-set file, newest last, chosen by item, field,
// user and date, with the state of its chain of hashes and export to CSV. Modeless and once; it
// reads the file when opened and on "Aggiorna".

#include "history.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace mixora {

struct HistoryFilter;

class TFHistory : public QDialog {
    Q_OBJECT
public:
    explicit TFHistory(QWidget* owner = nullptr);

    // Reads `filename`'s history and shows it; `item` ("activity:3", "recipe:12", "parameters",
    // empty for every item) chooses the item.
    void show_file(const QString& filename, const QString& item = {});
    void reload();
    // Writes the entries shown, as CSV; false with `error` set when the file could not be written.
    bool export_to(const QString& path, QString* error) const;
    const QVector<HistoryEntry>& shown() const { return shown_; }

    QComboBox* cb_voce;
    QComboBox* cb_campo;
    QComboBox* cb_utente;
    QCheckBox* cb_dal;
    QCheckBox* cb_al;
    QDateEdit* ed_dal;
    QDateEdit* ed_al;
    QTableWidget* grid;
    QLabel* lb_stato;
    QPushButton* bt_aggiorna;
    QPushButton* bt_esporta;

protected:
    void changeEvent(QEvent* event) override;

private:
    HistoryFilter filter() const;
    void fill_choices();
    void show_entries();
    void export_clicked();
    void set_headers();

    QString filename_;
    QVector<HistoryEntry> entries_;
    QVector<HistoryEntry> shown_;
    QString state_;
};

} // namespace mixora
