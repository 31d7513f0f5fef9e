// Helper of the data-set tests: loads a data-set file, replaces the whole working copy and runs
// "Salva DB". With a row number, it stops inside the save after that many rows and waits there
// to be killed.
//   store_save_child <file> <rows before stopping, 0 for none>

#include "database.h"
#include "file_commands.h"
#include "store_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

using namespace mixora;
using namespace mixora::testing;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int stop_after = QString::fromLatin1(argv[2]).toInt();
    set_program_folder(QFileInfo(file).absolutePath());

    RecordingFront front;
    Workspace ws;
    identify(ws, "07", 20);
    ws.filename = file;
    Database db;
    carica_database(db, ws);
    fill_sample(ws, kMaxActivities, kMaxRecipes, kMaxSteps, QStringLiteral("NEW"));
    for (int n = 1; n <= kMaxActivities; ++n) ws.SG1.set_cell(n, COL_Name, QStringLiteral("NEW%1").arg(n));
    ws.activities_modified = ws.recipes_modified = ws.parameters_modified = true;
    db.after_save_row = [stop_after](int rows) {
        if (rows != stop_after) return;
        std::printf("stopped\n");
        std::fflush(stdout);
        QThread::sleep(60); // the test kills us long before
        std::exit(3);
    };
    bt_dbsaveClick(db, ws, front);
    std::printf("saved\n");
    return 0;
}
