// Opening, loading and saving a mutated data-set file: whatever the file holds, the program
// neither crashes nor writes a recipe it could not read.
#include "database.h"
#include "file_commands.h"
#include "fuzz_support.h"
#include "workspace.h"

#include <sqlite3.h>

using namespace mixora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir& dir = fuzz::program_dir();
    const QString path = dir.filePath(QStringLiteral("data.db"));
    QFile::remove(path + QStringLiteral("-journal"));
    if (!fuzz::write_whole(path, data, size)) return 0;
    fuzz::QuietFront front;
    Workspace ws;
    ws.lists.rebuild_translated(QStringLiteral("07"));
    ws.filename = path;
    Database db;
    open_data_set_at_first_show(db, ws);
    for (int i = 1; i <= ws.recipe_count(); ++i)
        if (ws.recipes.recipe_step_count[i - 1] > kMaxSteps) __builtin_trap();
    ws.activities_modified = ws.recipes_modified = ws.parameters_modified = true;
    bt_dbsaveClick(db, ws, front);
    db.close_reading_connection();
    return 0;
}
