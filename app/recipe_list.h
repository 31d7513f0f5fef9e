#pragma once
// List_Formula: one item per recipe, item i standing for recipe i + 1. The caption is the recipe
// name and the info text the recipe number.

#include <QAbstractListModel>
#include <QStringList>

namespace mixora {

class RecipeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int InfoRole = Qt::UserRole + 1;

    explicit RecipeListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int count() const { return int(captions_.size()); }
    QString caption(int i) const { return captions_.value(i); }
    void set_caption(int i, const QString& caption);
    void append(const QString& caption) { insert(count(), caption); }
    void insert(int i, const QString& caption);
    void remove(int i);
    void move(int from, int to);
    void set_captions(const QStringList& captions);
    void clear() { set_captions({}); }

    // The selected item, -1 for none.
    int item_index() const { return item_index_; }
    void set_item_index(int i);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    void item_index_changed(int index);

private:
    QStringList captions_;
    int item_index_ = -1;
};

} // namespace mixora
