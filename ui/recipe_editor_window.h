#pragma once
// TFRecipe: the recipe editor. The recipe's name and a step grid of 20 rows whose activity cells
// are chosen from an in-cell list (CB_attivita) and whose setpoints are typed. Modeless;
// destroyed on close.

#include "recipe_editor.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace mixora {

class Database;
class Front;
class Workspace;

class TFRecipe : public QDialog {
    Q_OBJECT
public:
    TFRecipe(Workspace& ws, Database& db, Front& front, int recipe, QWidget* owner);

    int recipe() const { return form_.number; }
    const QVector<ActivityChoice>& choices() const { return choices_; }
    // The rows as the user left them; a cell still being edited counts.
    RecipeForm collect();
    bool changed();

    // The grid's rows 1 to 20 are the table's rows 0 to 19.
    static constexpr int kActivityColumn = 1;
    static constexpr int kSetpointColumn = 2;

    QLabel* lb_numero = nullptr;
    QLineEdit* ed_Descrizione = nullptr;
    QTableWidget* SG1 = nullptr;
    QPushButton* bt_salva = nullptr;
    QPushButton* bt_esc = nullptr;

    // SALVA; true when saved (the editor then closes).
    bool bt_salvaClick();

    // Called by the grid's cell editors.
    void activity_chosen(int row, int choice);
    void setpoint_typed(int row, const QString& text);
    void editor_opened(QWidget* editor) { cell_editor_ = editor; }

signals:
    void closed(int recipe, bool saved);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void build();
    void show_rows();
    void commit_cell_editor();
    bool save();

    Workspace& ws_;
    Database& db_;
    Front& front_;
    QVector<ActivityChoice> choices_;
    RecipeForm shown_;
    RecipeForm form_;
    QPointer<QWidget> cell_editor_;
    QLabel* length_ = nullptr;
    bool saved_ = false;
};

} // namespace mixora
