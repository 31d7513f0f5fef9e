#pragma once
// Shared by the data-set tests, the save helper and the benchmark: a recording Front, sample
// working copies and small direct SQLite helpers that check files independently of the stores.

#include "database.h"
#include "front.h"
#include "recording_front.h"
#include "paths.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>

namespace mixora::testing {

using mixora::RecordingFront;

// The working copy as it is after identifying an instrument of this variant and release.
inline void identify(Workspace& ws, const QString& variant, int release) {
    ws.ident.variant = variant;
    ws.ident.release = release;
    ws.lists.rebuild_translated(variant);
    ws.apply_generation();
    for (int i = 1; i <= 6; ++i) ws.parameters.set_items(19 + i, ws.lists.input_functions_for(ws.ident, i));
}

// Runs statements on a file with a connection of its own; false on any error.
inline bool sql_exec(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Each result row as its column texts joined by "|" (NULL as "<null>"); {"<error> message"} on
// failure.
inline QStringList sql_rows(const QString& path, const QString& sql) {
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<error> cannot open")};
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        rows = QStringList{QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db))};
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                cols << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
            }
            rows << cols.join(u'|');
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

inline QString sql_value(const QString& path, const QString& sql) { return sql_rows(path, sql).value(0); }

// "name type" of each column of a table, in order.
inline QStringList table_columns(const QString& path, const QString& table) {
    QStringList out;
    for (const QString& row : sql_rows(path, QStringLiteral("PRAGMA table_info(%1);").arg(table))) {
        const QStringList cols = row.split(u'|');
        out << cols.value(1) + u' ' + cols.value(2);
    }
    return out;
}

// The texts of the event log lines written so far, without their date and time.
inline QStringList log_lines() {
    QFile file(program_file(QStringLiteral("logfile.txt")));
    QStringList out;
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (QString line : from_local_text(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const int dash = line.indexOf(QStringLiteral(" - "));
        out << (dash >= 0 ? line.mid(dash + 3) : line);
    }
    return out;
}

inline void clear_log() { QFile::remove(program_file(QStringLiteral("logfile.txt"))); }

// Activity n with texts that depend on n and a tag, in the grid's text forms.
inline QStringList sample_activity(int n, const QString& tag = QStringLiteral("ATT")) {
    return {QString::number(n),
            (tag + QString::number(n)).left(14),
            n % 2 ? QStringLiteral("DOS.AUTO") : QStringLiteral("TIMER"),
            QStringLiteral("%1.5").arg(n),
            QStringLiteral("0.%1").arg(n % 10),
            QStringLiteral("0.2"),
            QStringLiteral("1.0"),
            QStringLiteral("30.0"),
            QString::number(n % 16),
            QString::number((n + 1) % 16),
            QStringLiteral("N.APERTA"),
            QStringLiteral("N.CHIUSA"),
            QString::number(n % 8),
            QStringLiteral("0.0"),
            QStringLiteral("0.5"),
            QStringLiteral("12.5"),
            n % 3 ? QStringLiteral("NO") : QStringLiteral("SI"),
            QString::number(n % 4)};
}

// A working copy of `activities` activities and `recipes` recipes of `steps` steps, and every
// parameter set.
inline void fill_sample(Workspace& ws, int activities, int recipes, int steps, const QString& tag = QStringLiteral("R")) {
    ws.SG1.set_row_count(activities + 1);
    for (int n = 1; n <= activities; ++n) {
        ws.SG1.set_row(n, sample_activity(n));
        ws.activity_names[n - 1] = ws.SG1.cell(n, 1);
    }
    QStringList captions;
    for (int i = 1; i <= recipes; ++i) {
        const QString name = (tag + QString::number(i)).left(14);
        captions << name;
        ws.recipes.recipe_names[i - 1] = name;
        ws.recipes.recipe_step_count[i - 1] = uint8_t(steps);
        for (int k = 0; k < kMaxSteps; ++k) {
            ws.recipes.recipe_step_activity[i - 1][k] = k < steps ? uint8_t(1 + (i + k) % qMax(activities, 1)) : 0;
            ws.recipes.recipe_step_setpoint[i - 1][k] = k < steps ? (i * 10 + k) / 4.0 : 0.0;
        }
    }
    ws.List_Formula.set_captions(captions);
    for (int p = 1; p <= kParameterCount; ++p) {
        const ParameterDef& def = parameter_def(p);
        if (def.control_kind == ControlKind::Combo)
            ws.parameters.set_item_index(p, ws.parameters.control(p).items.isEmpty() ? -1 : 1);
        else if (def.kind == ValueKind::Text)
            ws.parameters.set_text(p, QStringLiteral("Testo %1").arg(p));
        else if (def.kind == ValueKind::Number)
            ws.parameters.set_text(p, QString::number(p));
        else
            ws.parameters.set_text(p, QStringLiteral("%1.5").arg(p));
    }
}

// A fresh temporary folder holding the logs and data.db, the working copy of an identified "07"
// release 20 instrument, a recording Front and the database state. Test classes inherit it and
// call reset_fixture() from init().
struct StoreFixture {
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Workspace> ws_;
    RecordingFront front_;
    std::unique_ptr<Database> db_;

    bool reset_fixture() {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid()) return false;
        set_program_folder(dir_->path());
        ws_ = std::make_unique<Workspace>();
        identify(*ws_, "07", 20);
        ws_->filename = dir_->filePath(QStringLiteral("data.db"));
        front_ = RecordingFront();
        db_ = std::make_unique<Database>();
        return true;
    }
};

} // namespace mixora::testing
