#pragma once
// The pages "PARAMETRI" and "CODICI": one edit box or drop-down list per parameter, bound to the
// working copy in ParameterControls (text, items, selection, change colour, visibility).

#include <QHash>
#include <QSet>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace mixora {

class ParameterControls;
struct Identification;

class ParameterPageView : public QObject {
    Q_OBJECT
public:
    ParameterPageView(ParameterControls* controls, QObject* parent = nullptr);

    QWidget* build_parameters_page(QWidget* parent); // Page3 content
    QWidget* build_codes_page(QWidget* parent);      // Page4 content

    // The instrument whose decimals a typed weight is checked against.
    void set_identification(const Identification* ident) { ident_ = ident; }

    QWidget* control_widget(int n) const { return widgets_.value(n); }
    QWidget* cell(int n) const { return cells_.value(n); } // the Panel holding parameter n

signals:
    // A control was left (edit boxes) or its choice or text changed (lists): the value handler
    // of parameter n runs.
    void value_committed(int n);
    // Typed text held a character the instrument cannot keep: the control kept its value.
    void text_refused(const QString& why);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* make_control(int n, QWidget* parent);
    void show_control(int n);
    bool accepts(int n, const QString& text);
    // The message for a number parameter n cannot hold; empty when it can (or is no number).
    QString number_problem_of(int n) const;

    ParameterControls* controls_;
    const Identification* ident_ = nullptr;
    QHash<int, QWidget*> widgets_;
    QHash<int, QWidget*> cells_;
    QSet<int> edited_; // edits typed since the field took the focus
    QHash<int, QString> before_edit_; // what those fields held before
    QHash<int, QString> hints_;        // unit and range of the number fields
    bool updating_ = false;
};

} // namespace mixora
