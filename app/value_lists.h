#pragma once
// Named-value lists. Each list has a display form (translatable, what the instrument counts by
// position) and a stored form (fixed texts kept in the data-set file); a choice is its position.

#include "identification.h"

#include <QStringList>

namespace mixora {

struct ChoiceList {
    QStringList display;
    QStringList stored;

    // Exact, case-sensitive search over every slot; -1 when absent.
    int position(const QString& display_text) const { return display.indexOf(display_text); }
    QString display_at(int pos) const { return display.value(pos); }
    QString stored_at(int pos) const { return stored.value(pos); }
    // A stored text that is not found counts as position 0.
    int position_of_stored(const QString& stored_text) const {
        const int pos = stored.indexOf(stored_text);
        return pos < 0 ? 0 : pos;
    }
    // Display text -> stored text, by position (unknown display text -> "").
    QString display_to_stored(const QString& display_text) const { return stored_at(position(display_text)); }
    QString stored_to_display(const QString& stored_text) const {
        return display_at(position_of_stored(stored_text));
    }
};

struct ValueLists {
    ChoiceList activity_type; // 9 slots
    ChoiceList output_logic;  // "N.APERTA", "N.CHIUSA"
    ChoiceList rehook;        // "NO", "SI": loaded once, never translated
    ChoiceList modo_dos, modo_corr, modo_timer;
    ChoiceList on_off;        // display "OFF"/"ON", stored "Off"/"On"
    QStringList input_functions_12, input_functions_16, input_functions_17, input_functions_13;

    // Builds every list from the texts in force; the activity type display list follows `variant`.
    void build(const QString& variant);
    // Rebuilds the lists that come from resource texts (after a language change or identification).
    void rebuild_translated(const QString& variant);
    void rebuild_input_functions();
    void rebuild_activity_types(const QString& variant);

    // The entries input `input` (1 to 6) offers for this instrument.
    QStringList input_functions_for(const Identification& ident, int input) const;
};

} // namespace mixora
