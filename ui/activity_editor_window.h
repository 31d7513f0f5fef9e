#pragma once
// TFActivity: the activity editor. Shows row `row` of SG1 in labelled fields, the last three
// by instrument generation, and hands them to the save procedure. Modeless; destroyed on close.

#include "activity_editor.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mixora {

class Database;
class Front;
class Workspace;

class TFActivity : public QDialog {
    Q_OBJECT
public:
    TFActivity(Workspace& ws, Database& db, Front& front, int row, bool inserted, QWidget* owner);

    int row() const { return row_; }
    bool inserted() const { return inserted_; }
    // The fields as the user left them.
    ActivityForm collect() const;
    bool changed() const;
    // The field of an SG1 column (1 to 17).
    QWidget* field(int column) const { return fields_.value(column); }

    QLabel* lb_numero = nullptr;
    QLineEdit* ed_Descrizione = nullptr;
    QComboBox* cb_attivita = nullptr;
    QPushButton* bt_salva = nullptr;
    QPushButton* bt_esc = nullptr;

    // SALVA; true when saved (the editor then closes).
    bool bt_salvaClick();

signals:
    // The editor closed; `saved` tells whether its fields reached the row.
    void closed(int row, bool inserted, bool saved);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override; // Escape closes as the frame does

private:
    void build();
    void lists_rebuilt();
    QStringList choice_items(int col) const;
    void show_form(const ActivityForm& form);
    bool save();

    Workspace& ws_;
    Database& db_;
    Front& front_;
    int row_;
    bool inserted_;
    bool saved_ = false;
    ActivityForm shown_;
    QHash<int, QWidget*> fields_;
    QHash<int, QWidget*> captions_;
    QLabel* length_ = nullptr;
};

} // namespace mixora
