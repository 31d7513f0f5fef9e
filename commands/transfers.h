#pragma once
// Moving activities, recipes and the parameter set between the working copy and the instrument,
// one item at a time through the command mailbox. One Transfers object serves one link: it
// decodes the registers each read returns and keeps the numbers of the items requested, because
// replies carry none.

#include "modbus.h"
#include "texts.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace mixora {

class Database;
class Front;
class InstrumentLink;
class Workspace;

class Transfers {
public:
    Transfers(Database& db, Workspace& ws, InstrumentLink& link, Front& front);

    Database& db;
    Workspace& ws;
    InstrumentLink& link;
    Front& front;

    // Activities.
    bool read_activity(int n);
    bool read_all_activities();
    // The write block of grid row n, every value checked against its register; nullopt with
    // `error` set (item, field and why) when one does not fit.
    std::optional<Registers> encode_activity(int n, QString* error) const;
    // Everything about grid row n that a write would refuse or send other than it is shown (a
    // name cut or changed, decimals dropped, no entry chosen), one line per field.
    QStringList activity_problems(int n) const;
    bool write_activity(int n);
    bool write_all_activities();
    bool decode_activity(const Registers& data);

    // Recipes.
    bool read_recipe_header(int r);
    bool read_recipe_step(int s);
    bool read_recipe(int r);
    bool read_all_recipes();
    bool decode_recipe_header(const Registers& data);
    bool decode_recipe_step(const Registers& data);
    // Steps 1.. of recipe r as step blocks, and its header block (name and step count).
    std::optional<QVector<Registers>> encode_recipe_steps(int r, QString* error) const;
    std::optional<Registers> encode_recipe_header(int r, QString* error) const;
    // The same for recipe r, whose steps may name activities 0 to `activities`.
    QStringList recipe_problems(int r, int activities) const;
    bool write_recipe(int r);
    bool write_all_recipes();

    // Parameters, print headers and codes.
    bool read_parameters();
    bool write_parameters();
    // Block 1 (main), 2 (switches) or 3 (inputs) from the page controls.
    std::optional<Registers> encode_parameter_block(int k, QString* error) const;
    // The same for the parameter set and, when the instrument has them, its texts.
    QStringList parameter_problems() const;
    bool decode_parameter_block(const Registers& data, int k);
    bool decode_text(const Registers& data);

    // Parameters a write leaves on the instrument as they are, because the data set does not carry
    // them (a column an older layout lacks): texts are not sent, block values are read back first.
    QSet<int> leave_parameters;

    // State the decoders rely on.
    int requested_activity = 0;
    int activity_count = 0;
    int requested_recipe = 0;
    int requested_step = 0;
    int recipe_count = 0;
    int header_step_count = 0;
    int writing_recipe = 0;
    int transfer_field = 0;

    // Asks the running page transfer to stop after the transaction in flight; what it leaves is
    // what a failure at that point leaves, and the user is told how far it got.
    void cancel() { cancel_requested_ = true; }
    bool cancel_requested() const { return cancel_requested_; }
    void clear_cancel() { cancel_requested_ = false; }

    // What went wrong in a transfer: the one message the user gets for it, and what failed (an
    // item, a group of texts). Only the first failure since clear_failure() is kept; the others
    // go to the log, so that one failure never makes two messages.
    struct Failure {
        QString message;
        QString part; // "Ricetta 4", "Parametro 27-29"; empty when the whole transfer failed
    };
    const std::optional<Failure>& failure() const { return failure_; }
    void clear_failure() { failure_.reset(); }

    // The last transfer the user started, for the status bar.
    struct Summary {
        bool write = false;
        int page = -1;       // -1: none yet
        bool ok = false;     // every item went: a partial result is no success
        bool cancelled = false;
        QString failed;      // what failed, when something did
        QString unnamed;     // the values a read met without a name, told once (Transfers::unnamed_text)
        qint64 ms = 0;
        QString item;   // a single item moved ("Ricetta 4"); empty for a page
        int items = -1; // items a page read found on the instrument; -1 when not counted
        int serial = 0; // one more for every transfer summed up
    };
    Summary last_transfer;

    // Values met by the reads since clear_unnamed() that their lists have no name for (kept as the
    // instrument holds them): how many, and the items with their fields. Told once per transfer.
    int unnamed_count() const {
        int count = 0;
        for (const auto& entry : unnamed_)
            count += int(entry.second.size());
        return count;
    }
    void clear_unnamed() { unnamed_.clear(); }
    // The one line that tells them, empty when there were none.
    QString unnamed_text() const;

    // What the last read of one item found besides failures of the line.
    bool item_missing() const { return item_missing_; }
    bool empty_name() const { return empty_name_; }

    // How far the last page transfer got: items done, of how many.
    int items_done() const { return items_done_; }
    int items_total() const { return items_total_; }

    // Whether the last page read replaced what the page showed (with the items it read), or left
    // it as it was because not one item came.
    bool page_replaced() const { return page_replaced_; }

    // True while a page read runs: only then may a reply resize SG1 or rebuild List_Formula.
    bool reading_all = false;

private:
    // One transaction each; the outcome goes to the log when it is a failure.
    TransactionResult read_block(uint16_t reg);
    TransactionResult write_block(uint16_t reg, const Registers& values);
    TransactionResult mailbox(int item, uint16_t command);
    // Selects `item` with `command` (0: no select) and reads block `reg`. While a reply in it may
    // have been another request's, both are made again, kRedos times at most; then it fails
    // Uncertain.
    TransactionResult select_and_read(int item, uint16_t command, uint16_t reg);
    uint64_t untrusted_replies() const;
    static constexpr int kRedos = 4;
    void link_check_read();
    // Items 1 up to bound() (asked again on every pass: a read learns the instrument's count as it
    // goes), a link-check read taking every eleventh pass, with progress. Returns the item that
    // failed, 0 when every one went.
    int each_item(const std::function<int()>& bound, const std::function<bool(int)>& item);
    // Keeps the first failure of the transfer (unless the program is closing); logs every one.
    void fail(const QString& message, const QString& part = {});
    bool stopping() const;
    int decimals() const;
    // "Attivita 3", "Ricetta 12": the item a failure belongs to.
    static QString item_name(TextId kind, int n);
    std::optional<Registers> encode_texts(QString* error) const;
    bool read_text(int n, uint16_t command);
    bool write_text(int n, uint16_t command, const Registers& block);
    void refresh_activity_marks(int n, int last_field);
    // Notes the fields of `item` whose values have no name.
    void note_unnamed(const QString& item, const QStringList& fields);
    void note_unread_steps(int r, int steps);
    // The instrument's values of the parameters in leave_parameters, put into `blocks`.
    bool keep_left_parameters(std::array<Registers, 3>& blocks);

    // What a decoder found that the caller must hear about.
    bool item_missing_ = false;  // the instrument does not hold the item read alone
    bool empty_name_ = false;    // the item came back without a name: nothing applied
    bool list_cleared_ = false;  // the page read has emptied List_Formula at its first header
    bool page_replaced_ = false;
    int items_done_ = 0;
    int items_total_ = 0;
    std::optional<Failure> failure_;
    bool cancel_requested_ = false;
    int instrument_activities_ = 0;
    int instrument_recipes_ = 0;
    QStringList long_recipes_;   // recipes with more steps than the tables hold
    QVector<QPair<QString, QStringList>> unnamed_; // item, fields whose values have no name
};

} // namespace mixora
