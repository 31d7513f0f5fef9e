#pragma once
// The parameter set: 40 parameters numbered 1 to 40, each held by one control of the pages
// "PARAMETRI" (1 to 26 and 40) and "CODICI" (27 to 39). The control is the working copy.

#include <QObject>
#include <QStringList>
#include <array>

namespace mixora {

constexpr int kParameterCount = 40;

enum class ValueKind { Weight, Tenths, Number, Choice, Text };
enum class ControlKind { Edit, Combo };
enum class ChoiceSource { None, ModoDos, ModoCorr, ModoTimer, OnOff, InputFunction };

struct ParameterDef {
    int number;
    const char* field;   // column of table Parameters
    const char* control; // control name on the page
    const char* caption;
    ControlKind control_kind;
    ValueKind kind;
    ChoiceSource choices;
    int max_length;      // 0: no limit
};

// Definition of parameter n (1 to 40).
const ParameterDef& parameter_def(int n);
// The 27 parameters of "PARAMETRI" in the order of their cells.
const std::array<int, 27>& parameter_page_order();

// The state of one control: text, list items and selection, change mark, visibility.
struct ParamControl {
    QString text;
    QStringList items;
    int item_index = -1;
    // A value received from the instrument that has no entry in the list: shown as no selection
    // and sent back as it came until the control is set otherwise. -1: none.
    int unlisted_value = -1;
    int mark = 0; // 0 white, 1 yellow, 2 peach
    bool visible = true;
};

class ParameterControls : public QObject {
    Q_OBJECT
public:
    explicit ParameterControls(QObject* parent = nullptr);

    const ParamControl& control(int n) const { return controls_.at(index(n)); }
    QString text(int n) const { return control(n).text; }
    int item_index(int n) const { return control(n).item_index; }

    // An edit's text, or a list's typed text (selecting the matching item, if any).
    void set_text(int n, const QString& text);
    void set_items(int n, const QStringList& items); // clears the selection
    // New texts for the same entries (another language, another instrument): the selection stays
    // on its position, a typed text or a value without entry stays as it was.
    void replace_items(int n, const QStringList& items);
    void set_item_index(int n, int i);               // -1 clears; the text follows the item
    void set_unlisted_value(int n, int value);        // no selection, `value` kept for sending
    void set_mark(int n, int mark);
    void set_visible(int n, bool visible);


signals:
    void control_changed(int n);

private:
    static int index(int n) { return qBound(1, n, kParameterCount) - 1; }
    std::array<ParamControl, kParameterCount> controls_;
};

} // namespace mixora
