#pragma once
// What the instrument link means for the working copy and the user: the title names the
// instrument, the lists and the pages follow its variant and generation, the read and write
// buttons follow its state, and the pointer shows that the line is repeating. The link reports;
// this decides. Widget-free: the window and the command-line tool use it alike.

#include <QObject>
#include <QString>
#include <functional>

namespace mixora {

class Database;
class Front;
class InstrumentLink;
class Workspace;

// Read and write buttons: enabled when the port is open and the instrument ready.
void update_instrument_buttons(Workspace& ws, const InstrumentLink& link);
// "Vuoi connetterti allo strumento?" and, on Yes, reopen and probe. Commands ask before they take
// their Operation; answered while another transaction runs, the reconnection follows it.
bool ask_to_connect(InstrumentLink& link, Front& front);
// The one message of a port that cannot be opened: "COM3 non disponibile", and by whom it is held.
QString open_failure_message(const QString& caption, const QString& reason, bool in_use);
// From now on a port of `link` that cannot be opened, whoever tried (a menu click, a reconnection
// after a loss), gets that message on `front`. The window wants this; the command line says it in
// its own words from the link's port_error().
void tell_open_failures(InstrumentLink& link, Front& front);

class InstrumentController : public QObject {
    Q_OBJECT
public:
    InstrumentController(Workspace& ws, Database& db, InstrumentLink& link, Front& front, QObject* parent = nullptr);

    // The routine that rebuilds the input lists on a first identification (the parameter page's,
    // by default); tests count its calls.
    void set_refill_input_lists(std::function<void()> refill) { refill_input_lists_ = std::move(refill); }

private:
    void on_identified(bool first, bool variant_changed);

    Workspace& ws_;
    Database& db_;
    InstrumentLink& link_;
    Front& front_;
    std::function<void()> refill_input_lists_;
};

} // namespace mixora
