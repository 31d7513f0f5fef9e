// Figures for the data-set file: a whole "Salva DB" (50 activities, 1000 recipes of 20 steps,
// all parameters) in one transaction against the same rows written with one connection and one
// commit each, the load of that file into a fresh working copy, and the peak memory.

#include "activity_store.h"
#include "database.h"
#include "file_commands.h"
#include "parameter_store.h"
#include "recipe_store.h"
#include "store_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace mixora;
using namespace mixora::testing;

namespace {

// Takes the vector by value, so the caller's order is kept. With an even count it returns the
// upper-middle element: with 4 runs, the third sorted value, not an average.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The run count comes from argv[1] and is at least 1, since a non-number makes atoi return 0.
    // The default is 5.
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    set_program_folder(dir.path());

    RecordingFront front;
    Workspace ws;
    identify(ws, "07", 20);
    ws.filename = dir.filePath("bench.db");
    Database db;
    carica_database(db, ws); // creates the tables
    fill_sample(ws, kMaxActivities, kMaxRecipes, kMaxSteps);

    std::vector<double> whole, per_row, load;
    for (int run = 0; run < runs; ++run) {
        // The three modified flags are raised again before every run, so each timed whole save
        // starts from the same flags.
        ws.activities_modified = ws.recipes_modified = ws.parameters_modified = true;
        QElapsedTimer t;
        t.start();
        bt_dbsaveClick(db, ws, front);
        whole.push_back(seconds(t));

        t.start();
        // Writes the same rows again: one save_activity for each activity 1..count, one
        // save_recipe for each recipe, then the parameters.
        for (int n = 1; n <= ws.activity_count(); ++n) save_activity(db, ws, n);
        for (int i = 1; i <= ws.recipe_count(); ++i) save_recipe(db, ws, i);
        save_parameters(db, ws);
        per_row.push_back(seconds(t));

        // A fresh Workspace and Database read the file just written, and only carica_database is
        // timed. A load missing any recipe or activity ends the bench with 1.
        Workspace loaded;
        identify(loaded, "07", 20);
        loaded.filename = ws.filename;
        Database reader;
        t.start();
        carica_database(reader, loaded);
        load.push_back(seconds(t));
        if (loaded.recipe_count() != kMaxRecipes || loaded.activity_count() != kMaxActivities) {
            std::fprintf(stderr, "the load did not find the whole data set\n");
            return 1;
        }
    }
    // The log is checked once, after all runs; any line fails the whole bench.
    if (!log_lines().isEmpty()) {
        std::fprintf(stderr, "the database log is not empty: %s\n", qPrintable(log_lines().join("; ")));
        return 1;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double w = median(whole), p = median(per_row), l = median(load);
    std::printf("data set: %d activities, %d recipes x %d steps, %d parameters; file %lld bytes; %d runs\n",
                kMaxActivities, kMaxRecipes, kMaxSteps, kParameterCount,
                static_cast<long long>(QFileInfo(ws.filename).size()), runs);
    std::printf("Salva DB, one transaction:       %8.4f s (median)\n", w);
    std::printf("same rows, one commit per row:   %8.4f s (median)\n", p);
    // Printed as per_row / whole. For example, 12 s against 0.3 s prints 40.0 x.
    std::printf("speed-up:                        %8.1f x\n", p / w);
    std::printf("load of the whole file:          %8.4f s (median)\n", l);
    // ru_maxrss is the peak over the whole process and all runs, not one run.
    std::printf("peak resident memory:            %8ld KiB\n", usage.ru_maxrss);
    return 0;
}
