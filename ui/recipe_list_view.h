#pragma once
// List_Formula on screen: a header "Formula", one item per recipe (name, number at the right)
// and a clickable footer "Nuova".

#include <QWidget>

class QLabel;
class QListView;
class QPushButton;

namespace mixora {

class RecipeListModel;

class RecipeListBox : public QWidget {
    Q_OBJECT
public:
    RecipeListBox(RecipeListModel* model, QWidget* parent = nullptr);

    QListView* list() const { return list_; }
    QPushButton* footer() const { return footer_; }

signals:
    void item_clicked(int index);
    void item_double_clicked(int index);
    void item_right_clicked(int index);
    void footer_clicked();
    void key_pressed(int key); // keys the list does not use itself

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecipeListModel* model_;
    QLabel* header_;
    QListView* list_;
    QPushButton* footer_;
    bool syncing_ = false;
};

} // namespace mixora
