// Figures for the change history: what it adds to a save and to the file. Two identical files
// of a full data set (50 activities, 1000 recipes of 20 steps, all parameters), one saved with
// history and one without: the save of everything a full read of a 1000-recipe instrument
// brings into an empty file, then N saves (10000 by default) that each change one field, through
// the list's "Salva su DB" (one row) and through "Salva DB" of the parameters (one row).
// Usage: history_bench [SAVES]

#include "file_commands.h"
#include "history.h"
#include "store_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

using namespace mixora;
using namespace mixora::testing;

namespace {

struct Figures {
    double full_save = 0; // seconds
    qint64 full_size = 0; // bytes after it
    double row_saves = 0; // seconds, all of them
    double param_saves = 0;
    qint64 end_size = 0;
    qint64 entries = 0;
};

qint64 size_of(const QString& file) {
    return QFileInfo(file).size();
}

Figures run(const QString& file, bool history, int saves) {
    Figures f;
    RecordingFront front;
    Workspace ws;
    identify(ws, "07", 20);
    ws.filename = file;
    Database db;
    db.history.paused = !history;
    carica_database(db, ws); // the tables, empty
    fill_sample(ws, kMaxActivities, kMaxRecipes, kMaxSteps);
    ws.activities_modified = ws.recipes_modified = ws.parameters_modified = true;
    {
        const HistorySource read(db.history, kSourceInstrumentRead);
        QElapsedTimer t;
        t.start();
        if (!save_data_set(db, ws, front)) std::fprintf(stderr, "the full save failed\n");
        f.full_save = t.nsecsElapsed() / 1e9;
    }
    f.full_size = size_of(file);

    const int half = saves / 2;
    QElapsedTimer t;
    t.start();
    ws.List_Formula.set_item_index(0);
    for (int i = 0; i < half; ++i) {
        ws.recipes.recipe_step_setpoint[0][0] = 100 + i % 500;
        SalvaDBClick(db, ws, kPageRecipes);
    }
    f.row_saves = t.nsecsElapsed() / 1e9;
    t.start();
    for (int i = 0; i < saves - half; ++i) {
        ws.parameters.set_text(1, QString::number(1 + i % 500) + QStringLiteral(".5"));
        ws.parameters_modified = true;
        if (!save_data_set(db, ws, front)) std::fprintf(stderr, "a parameter save failed\n");
    }
    f.param_saves = t.nsecsElapsed() / 1e9;
    f.end_size = size_of(file);
    QString error;
    if (const auto read = read_history(file, &error)) f.entries = read->entries.size();
    if (!front.messages.isEmpty())
        std::fprintf(stderr, "messages: %s\n", qPrintable(front.messages.join("; ")));
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int saves = argc > 1 ? qMax(2, atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    set_program_folder(dir.path());

    const Figures without = run(dir.filePath("without.db"), false, saves);
    const Figures with = run(dir.filePath("with.db"), true, saves);
    const int half = saves / 2;
    std::printf("data set: %d activities, %d recipes x %d steps, %d parameters\n", kMaxActivities,
                kMaxRecipes, kMaxSteps, kParameterCount);
    std::printf("%-44s %14s %14s\n", "", "without history", "with history");
    std::printf("%-44s %13.3f s %13.3f s\n", "save of a full read (1000 recipes)", without.full_save,
                with.full_save);
    std::printf("%-44s %13lld B %13lld B\n", "file after it", static_cast<long long>(without.full_size),
                static_cast<long long>(with.full_size));
    std::printf("%-44s %12.2f ms %12.2f ms\n",
                QStringLiteral("one recipe row saved (mean of %1)").arg(half).toUtf8().constData(),
                1000 * without.row_saves / half, 1000 * with.row_saves / half);
    std::printf(
        "%-44s %12.2f ms %12.2f ms\n",
        QStringLiteral("Salva DB of one parameter (mean of %1)").arg(saves - half).toUtf8().constData(),
        1000 * without.param_saves / (saves - half), 1000 * with.param_saves / (saves - half));
    std::printf("%-44s %13lld B %13lld B\n",
                QStringLiteral("growth over %1 saves").arg(saves).toUtf8().constData(),
                static_cast<long long>(without.end_size - without.full_size),
                static_cast<long long>(with.end_size - with.full_size));
    std::printf("%-44s %15s %13.1f B\n", "growth per one-field save", "",
                double(with.end_size - with.full_size - (without.end_size - without.full_size)) / saves);
    std::printf("%-44s %15s %14lld\n", "history entries at the end", "",
                static_cast<long long>(with.entries));
    return 0;
}
