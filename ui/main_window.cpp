/*
 * Builds the main window TForm1 and wires its controls to the data set, the database, the link and
 * the transfers held by the Session. The constructor order is needed. build_controls makes the
 * pages, grids and PB1 that BatchedRepaints and the commands use. build_menus makes the action
 * groups that connect_commands and set_port_menu use. Only then are the status line and the
 * workspace signals connected, before apply_layout and creation_steps run. Commands pass through
 * guards: refuse_during_transfer stops data-changing commands while a transfer runs, may_replace
 * asks before unsaved work is replaced, and instrument commands wait on link->when_idle. The
 * editor, history, trace and about windows are made once and raised when asked for again.
 */
#include "main_window.h"

#include "about_box.h"
#include "batched_repaints.h"
#include "frame_trace_window.h"
#include "history_window.h"
#include "status_line.h"
#include "activity_editor_window.h"
#include "activity_list_editing.h"
#include "editor_guard.h"
#include "recipe_editor_window.h"
#include "session.h"
#include "database.h"
#include "file_commands.h"
#include "input_rules.h"
#include "instrument_commands.h"
#include "instrument_controller.h"
#include "instrument_link.h"
#include "network_port.h"
#include "transfers.h"
#include "parameter_pages.h"
#include "recipe_list_editing.h"
#include "application.h"
#include "grid_view.h"
#include "parameter_page_view.h"
#include "port_path_dialog.h"
#include "question_box.h"
#include "recipe_list_view.h"
#include "texts.h"
#include "captions.h"
#include "window_texts.h"
#include "workspace.h"

#include <algorithm>
#include <utility>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mixora {
namespace {

// The fixed 90-pixel width is the one available_width in the language check measures these
// captions against.
QToolButton* large_button(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    set_caption(b, QStringLiteral("Form1.") + b->objectName());
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(48, 48));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(90, 85);
    return b;
}

// The commands ask their own question before overwriting a file.
QString ask_file_name(QWidget* owner, const QString& title, const QString& folder, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner, title, folder, text(T_FiltroDatabase));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The overwrite question is left to the commands, so the dialog does not ask it twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QStringLiteral("db"));
    // A cancelled dialog gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

} // namespace

// The members are bound to the parts of the session, which must outlive the window.
TForm1::TForm1(Session& s, QWidget* parent)
    : QMainWindow(parent), session(s), ws(s.ws), fdati(s.settings), db(&s.db), link(&s.link), transfers(&s.transfers) {
    // Paired with session.detach in the destructor.
    session.attach(*this);
    setObjectName(QStringLiteral("Form1"));
    build_controls();
    // BatchedRepaints needs the four pages and PB1, so it is made after build_controls and before
    // anything reports progress.
    batched_repaints = new BatchedRepaints(ws, {Page1, Page2, Page3, Page4}, PB1, this);
    build_menus();
    connect_commands();
    statusBar()->setFont(window_font(11, false)); // five fields share the window's width
    // The status line is made after the status bar's font is set.
    status_line = new StatusLine(statusBar(), ws, *link, *transfers);
    connect(&ws, &Workspace::title_changed, this, &TForm1::show_title);
    connect(&ws, &Workspace::layout_changed, this, &TForm1::apply_layout);
    connect(&ws, &Workspace::buttons_changed, this, &TForm1::update_buttons);
    // Applied once here so the first view matches the workspace before any layout_changed arrives.
    apply_layout();
    creation_steps();
}

TForm1::~TForm1() { session.detach(); }

void TForm1::build_controls() {
    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(8);

    Pager = new QTabWidget(central);
    Pager->setObjectName(QStringLiteral("Pager"));
    Pager->setMovable(false);
    // Shows "nomedb" until Workspace::lb_name_changed, connected in connect_commands, sets the
    // name.
    lb_name = new QLabel(QStringLiteral("nomedb"), Pager);
    lb_name->setObjectName(QStringLiteral("lb_name"));
    lb_name->setContentsMargins(8, 0, 8, 0);
    Pager->setCornerWidget(lb_name, Qt::TopLeftCorner);
    // PB1 and, while a page transfer runs, the button that stops it.
    auto* corner = new QWidget(Pager);
    auto* corner_layout = new QHBoxLayout(corner);
    corner_layout->setContentsMargins(0, 0, 0, 0);
    corner_layout->setSpacing(4);
    PB1 = new QProgressBar(corner);
    PB1->setObjectName(QStringLiteral("PB1"));
    PB1->setRange(0, 100);
    PB1->setFixedSize(179, 21);
    PB1->hide();
    btStop = new QToolButton(corner);
    btStop->setObjectName(QStringLiteral("btStop"));
    btStop->setText(text(T_FermaTrasferimento));
    btStop->setToolTip(QStringLiteral("Esc"));
    btStop->hide();
    // Their room is kept while they are hidden, so that showing them never pushes over the tabs.
    for (QWidget* w : {static_cast<QWidget*>(PB1), static_cast<QWidget*>(btStop)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    corner_layout->addWidget(PB1);
    corner_layout->addWidget(btStop);
    Pager->setCornerWidget(corner, Qt::TopRightCorner);

    // ATTIVITA
    Page1 = new QWidget;
    SG1 = new StringGridView(&ws.SG1, QStringLiteral("Col_size"), Page1);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setFont(window_font(13, false));
    SG1->horizontalHeader()->setFont(window_font(11, true));
    // Unless the user set them: the description wide enough for its 14 characters.
    SG1->load_column_widths({60, QFontMetrics(SG1->font()).horizontalAdvance(QString(kActivityNameLength, u'W')) * 3 / 4 + 12});
    SG1->freeze_columns(2); // number and description stay in view
    auto* l1 = new QVBoxLayout(Page1);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->addWidget(SG1);
    Page1->setObjectName(QStringLiteral("Page1"));
    Pager->addTab(Page1, QString());
    // Evaluated on each call, so the headers follow the identification as it changes. The -1 for
    // an empty weight format is weight_hint's "decimals not known yet".
    const auto decimals = [this] { return ws.ident.weight_format.isEmpty() ? -1 : int(ws.ident.decimals); };
    SG1->set_header_hint([decimals](int column) { return activity_field_hint(column, decimals()); });
    set_caption(Page1, QStringLiteral("Form1.Page1"));

    // RICETTE
    Page2 = new QWidget;
    List_Formula = new RecipeListBox(&ws.List_Formula, Page2);
    List_Formula->setFixedWidth(279);
    SG2 = new StringGridView(&ws.SG2, QStringLiteral("Col_size_Ricette"), Page2);
    SG2->setObjectName(QStringLiteral("SG2"));
    SG2->setSelectionMode(QAbstractItemView::SingleSelection);
    // The widest setpoint a register pair holds, with its decimal point.
    SG2->set_column_texts(2, {QStringLiteral("-2147483.648")});
    SG2->load_column_widths({67, 192, 137});
    SG2->set_header_hint(
        [decimals](int column) { return column == 2 ? weight_hint(decimals()) : QString(); });
    SG2->setFont(window_font(13, false));
    SG2->horizontalHeader()->setFont(window_font(11, true));
    auto* l2 = new QHBoxLayout(Page2);
    l2->setContentsMargins(0, 0, 0, 0);
    l2->setSpacing(4);
    l2->addWidget(List_Formula);
    l2->addWidget(SG2, 1);
    Page2->setObjectName(QStringLiteral("Page2"));
    Pager->addTab(Page2, QString());
    set_caption(Page2, QStringLiteral("Form1.Page2"));

    // PARAMETRI and CODICI
    parameter_pages = new ParameterPageView(&ws.parameters, this);
    parameter_pages->set_identification(&ws.ident);
    Page3 = new QWidget;
    auto* l3 = new QVBoxLayout(Page3);
    l3->setContentsMargins(0, 0, 0, 0);
    l3->addWidget(parameter_pages->build_parameters_page(Page3));
    Page3->setObjectName(QStringLiteral("Page3"));
    Pager->addTab(Page3, QString());
    set_caption(Page3, QStringLiteral("Form1.Page3"));
    Page4 = new QWidget;
    auto* l4 = new QVBoxLayout(Page4);
    l4->setContentsMargins(8, 8, 8, 8);
    l4->addWidget(parameter_pages->build_codes_page(Page4));
    Page4->setObjectName(QStringLiteral("Page4"));
    Pager->addTab(Page4, QString());
    set_caption(Page4, QStringLiteral("Form1.Page4"));

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 56, 0, 0);
    right->setSpacing(6);
    btRead = large_button(central, "btRead", QStyle::SP_ArrowDown);
    BtWrite = large_button(central, "BtWrite", QStyle::SP_ArrowUp);
    bt_dbread = large_button(central, "bt_dbread", QStyle::SP_DialogOpenButton);
    bt_Alldbsave = large_button(central, "bt_Alldbsave", QStyle::SP_DialogSaveButton);
    // Disabled until update_buttons enables them from the workspace.
    btRead->setEnabled(false);
    BtWrite->setEnabled(false);
    right->addWidget(btRead);
    right->addWidget(BtWrite);
    right->addStretch(1);
    right->addWidget(bt_dbread);
    right->addWidget(bt_Alldbsave);

    outer->addWidget(Pager, 1);
    outer->addLayout(right);
    setCentralWidget(central);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(811, 496);

    // Context menu of SG1 and List_Formula.
    PopMenu = new QMenu(this);
    PopMenu->setObjectName(QStringLiteral("PopMenu"));
    // Each command's caption key is "Form1." plus its object name, the form the language file
    // uses.
    const auto command = [this](const char* name) {
        QAction* a = PopMenu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        set_caption(a, QStringLiteral("Form1.") + a->objectName());
        return a;
    };
    // The editor of the selected item, as a double-click or Enter opens it.
    Modifica = command("Modifica");
    Modifica->setShortcut(QKeySequence(Qt::Key_F2));
    Modifica->setShortcutVisibleInContextMenu(true);
    Modifica->setShortcutContext(Qt::WidgetShortcut); // shown in the menu; the grids take the key
    PopMenu->addSeparator()->setObjectName(QStringLiteral("N0"));
    CaricaDB = command("CaricaDB");
    SalvaDB = command("SalvaDB");
    PopMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    Leggi = command("Leggi");
    Scrivi = command("Scrivi");
    PopMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    Inserisci = command("Inserisci");
    Cancella = command("Cancella");
    PopMenu->addSeparator()->setObjectName(QStringLiteral("N3"));
    SpostaSu = command("SpostaSu");
    SpostaGiu = command("SpostaGiu");
    PopMenu->addSeparator()->setObjectName(QStringLiteral("N4"));
    Storia = command("Storia");
    // An activity needs a selected row from 1 to row_count() - 1. The recipe's 0-based list index
    // becomes a 1-based number, so the first recipe is "recipe:1".
    connect(Storia, &QAction::triggered, this, [this] {
        if (Pager->currentIndex() == kPageActivities) {
            const int n = ws.SG1.selection_top();
            if (n >= 1 && n < ws.SG1.row_count()) open_history(QStringLiteral("activity:%1").arg(n));
        } else if (ws.List_Formula.item_index() >= 0) {
            open_history(QStringLiteral("recipe:%1").arg(ws.List_Formula.item_index() + 1));
        }
    });
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopMenu->popup(SG1->viewport()->mapToGlobal(pos)); });
    connect(List_Formula, &RecipeListBox::item_right_clicked, this,
            [this] { PopMenu->popup(QCursor::pos()); });

    // Mouse and page rules of the grids.
    connect(SG1, &StringGridView::cell_double_clicked, this, &TForm1::SG1DblClickCell);
    // Enter and F2 open the selected item's editor, as a double-click does.
    connect(SG1, &StringGridView::open_requested, this, [this] { edit_selected(kPageActivities); });
    connect(SG2, &StringGridView::open_requested, this, [this] { open_recipe_editor(ws.current_recipe); });
    connect(Modifica, &QAction::triggered, this, [this] { edit_selected(Pager->currentIndex()); });
    connect(Pager, &QTabWidget::currentChanged, this, &TForm1::PagerChange);
}

void TForm1::build_menus() {
    // Menus and items get caption keys like the context commands.
    const auto menu = [this](const char* name) {
        QMenu* m = menuBar()->addMenu(QString());
        m->setObjectName(QString::fromLatin1(name));
        set_caption(m, QStringLiteral("Form1.") + m->objectName());
        return m;
    };
    // The owner may be a menu or the menu bar itself, as with Exit1 and About1.
    const auto item = [](QWidget* owner, const char* name) {
        auto* a = new QAction(owner);
        a->setObjectName(QString::fromLatin1(name));
        set_caption(a, QStringLiteral("Form1.") + a->objectName());
        owner->addAction(a);
        return a;
    };
    Language1 = menu("Language1");
    language_group_ = new QActionGroup(this);
    // Exclusive, so one language action is checked at a time.
    language_group_->setExclusive(true);
    connect(language_group_, &QActionGroup::triggered, this, &TForm1::langClick);

    File1 = menu("File1");
    NEW1 = item(File1, "NEW1");
    OPEN1 = item(File1, "OPEN1");
    SAVEAS1 = item(File1, "SAVEAS1");
    // The usual keys, shown in the menus: "Salva DB" is the save; F5 and F6 move the page.
    NEW1->setShortcut(QKeySequence::New);
    OPEN1->setShortcut(QKeySequence::Open);
    SAVEAS1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    File1->addSeparator();
    SalvaDB1 = item(File1, "SalvaDB1");
    SalvaDB1->setShortcut(QKeySequence::Save);
    File1->addSeparator();
    Storia1 = item(File1, "Storia1");
    connect(Storia1, &QAction::triggered, this, [this] { open_history(); });
    File1->addSeparator();
    Esci1 = item(File1, "Esci1");
    Esci1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(Esci1, &QAction::triggered, this, &QWidget::close);

    Porta1 = menu("Porta1");
#ifndef Q_OS_WIN
    // Above the ports, so that "NO" stays the last item.
    Percorso1 = item(Porta1, "Percorso1");
    Porta1->addSeparator();
#endif
    port_group_ = new QActionGroup(this);
    port_group_->setExclusive(true);
    // The port menu starts with "NO" only, until the link reports its ports.
    set_port_menu({QStringLiteral("NO")});

    Exit1 = item(menuBar(), "Exit1");
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    Servizio1 = menu("Servizio1");
    LeggiPagina1 = item(Servizio1, "LeggiPagina1");
    LeggiPagina1->setShortcut(QKeySequence(Qt::Key_F5));
    ScriviPagina1 = item(Servizio1, "ScriviPagina1");
    ScriviPagina1->setShortcut(QKeySequence(Qt::Key_F6));
    Servizio1->addSeparator();
    Traccia1 = item(Servizio1, "Traccia1");
    connect(Traccia1, &QAction::triggered, this, &TForm1::open_trace);

#ifndef Q_OS_WIN
    // No system menu to extend here: "About.." is the last item of the main menu.
    About1 = item(menuBar(), "About1");
    connect(About1, &QAction::triggered, this, &TForm1::open_about);
#endif
}

void TForm1::set_port_menu(const QStringList& captions) {
    // The checked caption is kept across the rebuild. If it is no longer listed, check_port falls
    // back to "NO".
    const QString checked = checked_port();
    for (QAction* a : port_group_->actions()) {
        port_group_->removeAction(a);
        Porta1->removeAction(a);
        a->deleteLater();
    }
    for (const QString& caption : captions) {
        // The label is for display; the data keeps the raw caption that checked_port and
        // check_port compare.
        QAction* a = Porta1->addAction(link->port_label(caption));
        a->setData(caption);
        a->setCheckable(true);
        port_group_->addAction(a);
    }
    check_port(checked.isEmpty() ? QStringLiteral("NO") : checked);
}

QString TForm1::checked_port() const {
    // Null-safe because port_group_ exists only once build_menus has run.
    QAction* a = port_group_ ? port_group_->checkedAction() : nullptr;
    return a ? a->data().toString() : QString();
}

void TForm1::check_port(const QString& caption) {
    for (QAction* a : port_group_->actions())
        if (a->data().toString() == caption) {
            a->setChecked(true);
            return;
        }
    // If the caption is not in the menu, "NO" is checked instead; with no "NO" action, the
    // previous check is left as is.
    for (QAction* a : port_group_->actions())
        if (a->data().toString() == QLatin1String("NO")) a->setChecked(true);
}

void TForm1::connect_commands() {
    connect(&ws, &Workspace::lb_name_changed, lb_name, &QLabel::setText);
    connect(&ws, &Workspace::db_buttons_changed, this, [this](bool enabled) {
        bt_dbread->setEnabled(enabled);
        bt_Alldbsave->setEnabled(enabled);
    });
    // Read on each call, so every command acts on the page shown when it runs.
    const auto page = [this] { return Pager->currentIndex(); };
    connect(NEW1, &QAction::triggered, this, [this] {
        // The transfer refusal is asked first, so no unsaved-work question appears when nothing
        // would run.
        if (!refuse_during_transfer() && may_replace(NEW1->text(), Replaces::Everything)) NEW1Click(*db, ws, *this);
    });
    connect(OPEN1, &QAction::triggered, this, [this] {
        if (!refuse_during_transfer() && may_replace(OPEN1->text(), Replaces::Everything)) OPEN1Click(*db, ws, *this);
    });
    connect(SAVEAS1, &QAction::triggered, this, [this] { if (!refuse_during_transfer()) SAVEAS1Click(*db, ws, *this); });
    connect(bt_dbread, &QToolButton::clicked, this, [this, page] {
        if (refuse_during_transfer() || !may_replace(bt_dbread->text(), Replaces::Page, page())) return;
        // The parameters and codes pages count as everything.
        const EditedData what = page() == kPageActivities ? EditedData::Activities
                                : page() == kPageRecipes  ? EditedData::Recipes
                                                          : EditedData::Everything;
        // Whether the reload will run is worked out before the call, which may change the
        // workspace. The note then appears only when it ran: on parameters or codes, or when no
        // editor holds that data, and with the data-set folder present.
        const bool runs = (page() == kPageParameters || page() == kPageCodes || !editing(ws, what)) &&
                          folder_exists(ws.filename);
        bt_dbreadClick(*db, ws, *this, page());
        if (runs)
            status_line->note(text(T_RicaricatoDalDatabase).arg(bt_dbread->text(), Pager->tabText(page())));
    });
    connect(bt_Alldbsave, &QToolButton::clicked, this, [this] {
        if (refuse_during_transfer()) return;
        // Taken before the save. Nothing unsaved gives "nothing to save"; unsaved before and none
        // after gives "saved"; still unsaved gives no note.
        const bool unsaved = has_unsaved_changes(ws);
        bt_dbsaveClick(*db, ws, *this);
        // Declined or failed: the question or the failure's message said so.
        if (!unsaved)
            status_line->note(text(T_NullaDaSalvare).arg(bt_Alldbsave->text()));
        else if (!has_unsaved_changes(ws))
            status_line->note(text(T_DatabaseSalvato).arg(bt_Alldbsave->text()));
    });
    connect(CaricaDB, &QAction::triggered, this, [this, page] {
        if (refuse_during_transfer()) return;
        // Reloading what an open editor edits would make its save land on other data.
        const EditedData what = page() == kPageActivities ? EditedData::Activities : EditedData::Recipes;
        // Editing is checked before the unsaved-work question.
        if (!refuse_while_editing(ws, *this, what) && may_replace(CaricaDB->text(), Replaces::Item, page()))
            CaricaDBClick(*db, ws, page());
    });
    connect(SalvaDB, &QAction::triggered, this, [this, page] { if (!refuse_during_transfer()) SalvaDBClick(*db, ws, page()); });
    for (QAction* a : {Inserisci, Cancella, SpostaSu, SpostaGiu})
        connect(a, &QAction::triggered, this, [this, a] { if (!refuse_during_transfer()) list_command(a); });

    // The instrument commands wait for a link check in progress, then read the page themselves.
    // A read replaces the page or the item: unsaved work there is asked about first.
    connect(btRead, &QToolButton::clicked, this, [this, page] {
        // A running transfer ends the read without a message. The write asks nothing, since it
        // replaces no local data.
        if (ws.transfer_running() || !may_replace(btRead->text(), Replaces::Page, page())) return;
        link->when_idle([this, page] { btReadClick(*transfers, page()); });
    });
    connect(BtWrite, &QToolButton::clicked, this,
            [this, page] { link->when_idle([this, page] { BtWriteClick(*transfers, page()); }); });
    connect(Leggi, &QAction::triggered, this, [this, page] {
        if (ws.transfer_running() || !may_replace(Leggi->text(), Replaces::Item, page())) return;
        link->when_idle([this, page] { LeggiClick(*transfers, page()); });
    });
    connect(Scrivi, &QAction::triggered, this,
            [this, page] { link->when_idle([this, page] { ScriviClick(*transfers, page()); }); });
    connect(&ws, &Workspace::transfer_running_changed, this, &TForm1::transfer_running_changed);
    // The menu items do what their buttons do, and only when the buttons may be pressed.
    connect(SalvaDB1, &QAction::triggered, bt_Alldbsave, [this] { if (bt_Alldbsave->isEnabled()) bt_Alldbsave->click(); });
    connect(LeggiPagina1, &QAction::triggered, btRead, [this] { if (btRead->isEnabled()) btRead->click(); });
    connect(ScriviPagina1, &QAction::triggered, BtWrite, [this] { if (BtWrite->isEnabled()) BtWrite->click(); });
    connect(btStop, &QToolButton::clicked, this, [this] { transfers->cancel(); });
    // Escape only cancels a running transfer; otherwise it does nothing here.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (ws.transfer_running()) transfers->cancel();
    });

    connect(List_Formula, &RecipeListBox::item_clicked, this, [this](int i) { List_FormulaItemClick(*db, ws, i); });
    connect(List_Formula, &RecipeListBox::item_right_clicked, this,
            [this](int i) { List_FormulaRightMouseDown(*db, ws, i); });
    connect(List_Formula, &RecipeListBox::footer_clicked, this, [this] {
        if (refuse_during_transfer()) return;
        // The footer command opens the recipe editor on the number it hands back.
        List_FormulaFooterClick(*db, ws, *this, [this](int n) { open_recipe_editor(n); });
    });
    connect(List_Formula, &RecipeListBox::key_pressed, this, [this](int key) {
        // Enter and F2 open the selected recipe's editor; every other key goes to
        // List_FormulaKeyDown.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2)
            edit_selected(kPageRecipes);
        else
            List_FormulaKeyDown(*db, ws, key);
    });
    connect(List_Formula, &RecipeListBox::item_double_clicked, this, [this](int i) {
        // The 0-based list index becomes a 1-based recipe number.
        ws.current_recipe = uint16_t(i + 1); // List_FormulaItemDblClick
        open_recipe_editor(ws.current_recipe);
    });
    connect(SG2, &StringGridView::cell_double_clicked, this,
            [this] { open_recipe_editor(ws.current_recipe); }); // SG2DblClick
    connect(parameter_pages, &ParameterPageView::value_committed, this, &TForm1::value_committed);
    connect(parameter_pages, &ParameterPageView::text_refused, this, [this](const QString& why) { message(why); });

    connect(link, &InstrumentLink::ports_changed, this, [this] { set_port_menu(link->ports()); });
    tell_open_failures(*link, *this);
    connect(link, &InstrumentLink::checked_port_changed, this, &TForm1::check_port);
    connect(port_group_, &QActionGroup::triggered, this, [this](QAction* item) {
        // A refused choice re-checks the link's own port, so the check mark does not stay on the
        // refused item.
        if (refuse_during_transfer()) {
            check_port(link->checked_port());
            return;
        }
        // A port chosen here on which no instrument answers is said once.
        awaiting_answer_ = item->data().toString();
        link->choose_port(awaiting_answer_);
    });
    connect(link, &InstrumentLink::identified, this, [this] { awaiting_answer_.clear(); });
    connect(link, &InstrumentLink::open_failed, this, [this] { awaiting_answer_.clear(); });
    connect(link, &InstrumentLink::not_identified, this, [this] {
        // Cleared on reading, so the message is given once.
        const QString port = std::exchange(awaiting_answer_, QString());
        // No message when nothing was chosen here, for "NO", or when another port has been checked
        // since.
        if (port.isEmpty() || port == QLatin1String("NO") || port != link->checked_port()) return;
        // After the link's call has unwound: no box inside a probe.
        QMetaObject::invokeMethod(
            this, [this, port] { message(text(T_NessunaRisposta).arg(link->port_label(port))); },
            Qt::QueuedConnection);
    });
    // Percorso1 is made only outside Windows.
    if (Percorso1)
        connect(Percorso1, &QAction::triggered, this, [this] {
            if (refuse_during_transfer()) return;
            const QString current = link->checked_port();
            // Starts from the current port when it is a device path or a network port, otherwise
            // from "/dev/".
            const QString path = ask_device_path(this, current.startsWith(u'/') || is_network_port(current) ? current : QStringLiteral("/dev/"));
            QString why;
            // A failure with no reason shows no message.
            if (!path.isEmpty() && !link->choose_device_path(path, &why) && !why.isEmpty()) message(why);
        });
}

// Returns true after telling the user, so callers just return.
bool TForm1::refuse_during_transfer() {
    if (!ws.transfer_running()) return false;
    message(text(T_TrasferimentoInCorso));
    return true;
}

void TForm1::transfer_running_changed(bool running) {
    // The same actions come back when running turns false. The database buttons also need
    // ws.db_buttons_enabled().
    for (QAction* a : {CaricaDB, SalvaDB, Leggi, Scrivi, Inserisci, Cancella, SpostaSu, SpostaGiu, NEW1, OPEN1, SAVEAS1})
        a->setEnabled(!running);
    for (QAction* a : port_group_->actions()) a->setEnabled(!running);
    if (Percorso1) Percorso1->setEnabled(!running);
    for (QAction* a : language_group_->actions()) a->setEnabled(!running);
    bt_dbread->setEnabled(!running && ws.db_buttons_enabled());
    bt_Alldbsave->setEnabled(!running && ws.db_buttons_enabled());
    if (running) return;
    // Insertions cancelled while the transfer ran, taken back now, from the last row down.
    std::sort(pending_undo_rows_.begin(), pending_undo_rows_.end(), std::greater<int>());
    // The list is emptied before the undos run.
    for (int row : std::exchange(pending_undo_rows_, {}))
        undo_activity_insert(*db, ws, *this, row);
}

void TForm1::value_committed(int n) {
    // The committed value's number chooses the handler: 27 to 39, 23 to 25, or any other.
    if (n >= 27 && n <= 39)
        ed_Header1Exit(*db, ws, n);
    else if (n >= 23 && n <= 25)
        cb_In6Change(*db, ws, n);
    else
        ed_CzeroExit(*db, ws, n);
}

void TForm1::list_command(QAction* item) {
    // On the activities page, activity commands run; on any other page, the recipe commands do.
    if (Pager->currentIndex() == kPageActivities) {
        if (item == Inserisci)
            activity_InserisciClick(*db, ws, *this, [this](int row, bool inserted) { open_activity_editor(row, inserted); });
        if (item == Cancella) activity_CancellaClick(*db, ws, *this);
        if (item == SpostaSu) activity_SpostaSuClick(*db, ws, *this);
        if (item == SpostaGiu) activity_SpostaGiuClick(*db, ws, *this);
        return;
    }
    const auto opener = [this](int n) { open_recipe_editor(n); };
    if (item == Inserisci) recipe_InserisciClick(*db, ws, *this, opener);
    if (item == Cancella) recipe_CancellaClick(*db, ws, *this);
    if (item == SpostaSu) recipe_SpostaSuClick(*db, ws, *this);
    if (item == SpostaGiu) recipe_SpostaGiuClick(*db, ws, *this);
}

void TForm1::open_recipe_editor(int recipe) {
    // The recipe editor offers activities by number: not while a new row may still be taken back.
    if (FActivity && FActivity->inserted() && !FRecipe) {
        message(text(T_ChiudereEditor));
        return;
    }
    // current_recipe is set even when an editor is only raised; a negative number becomes 0.
    ws.current_recipe = uint16_t(qMax(recipe, 0));
    if (FRecipe) {
        FRecipe->raise();
        FRecipe->activateWindow();
        return;
    }
    // Checked after the raise branch, so an open editor is raised whatever the number.
    if (recipe < 1 || recipe > ws.recipe_count()) return;
    FRecipe = new TFRecipe(ws, *db, *this, recipe, this);
    // The target is set while the editor is open and reset to 0 when it closes.
    ws.set_recipe_editor_target(recipe);
    connect(FRecipe, &TFRecipe::closed, this, [this] { ws.set_recipe_editor_target(0); });
    // Centred over the main window.
    FRecipe->move(geometry().center() - QPoint(FRecipe->width() / 2, FRecipe->height() / 2));
    FRecipe->show();
    FRecipe->raise();
    FRecipe->activateWindow();
}

void TForm1::open_activity_editor(int row, bool inserted) {
    if (FActivity) {
        FActivity->raise();
        FActivity->activateWindow();
        return;
    }
    // Rows run from 1 to activity_count().
    if (row < 1 || row > ws.activity_count()) return;
    FActivity = new TFActivity(ws, *db, *this, row, inserted, this);
    ws.set_activity_editor_target(row);
    connect(FActivity, &TFActivity::closed, this, [this](int closed_row, bool was_inserted, bool saved) {
        ws.set_activity_editor_target(0);
        // A cancelled insertion leaves no empty row behind; during a transfer, right after it.
        if (!was_inserted || saved) return;
        // During a transfer the undo waits for transfer_running_changed(false).
        if (ws.transfer_running())
            pending_undo_rows_.append(closed_row);
        else
            undo_activity_insert(*db, ws, *this, closed_row);
    });
    FActivity->move(geometry().center() - QPoint(FActivity->width() / 2, FActivity->height() / 2));
    FActivity->show();
    FActivity->raise();
    FActivity->activateWindow();
}

TFActivity* TForm1::activity_editor() const { return FActivity.data(); }
TFRecipe* TForm1::recipe_editor() const { return FRecipe.data(); }

void TForm1::show_title(const QString& title) { setWindowTitle(title); }

// Column widths follow the longest entry of the current lists.
void TForm1::fit_columns() {
    SG1->set_column_texts(COL_Activity, ws.lists.activity_type.display);
    SG1->set_column_texts(COL_out_h_state, ws.lists.output_logic.display);
    SG1->set_column_texts(COL_out_s_state, ws.lists.output_logic.display);
    SG1->set_column_texts(COL_Riaggancio, ws.lists.rehook.display);
    SG1->fit_columns();
    SG2->fit_columns();
}

void TForm1::apply_layout() {
    fit_columns(); // the lists follow the instrument's variant
    // Index 3 is Page4, the codes page.
    Pager->setTabVisible(3, ws.codes_page_visible());
    SG1->viewport()->update();
}

void TForm1::update_buttons() {
    btRead->setEnabled(ws.instrument_buttons_enabled());
    BtWrite->setEnabled(ws.instrument_buttons_enabled());
}

// Changing page clears both grids' selections, so a command never acts on a row of a page no
// longer shown.
void TForm1::PagerChange(int) {
    ws.SG1.clear_selection();
    ws.SG2.clear_selection();
    SG1->viewport()->update();
    SG2->viewport()->update();
}

void TForm1::edit_selected(int page) {
    // An activity needs a row from 1 to activity_count(); a recipe needs a list index from 0 to
    // count() - 1.
    if (page == kPageActivities) {
        const int row = ws.SG1.selection_top();
        if (row >= 1 && row <= ws.activity_count()) SG1DblClickCell(row, 0);
        return;
    }
    const int i = ws.List_Formula.item_index();
    if (i < 0 || i >= ws.List_Formula.count()) return;
    ws.current_recipe = uint16_t(i + 1);
    open_recipe_editor(i + 1);
}

void TForm1::SG1DblClickCell(int row, int) {
    // The current activity is set before the editor opens.
    ws.current_activity = uint16_t(row);
    open_activity_editor(row, false);
}

TFAbout* TForm1::about_box() const { return FAbout.data(); }

TFTrace* TForm1::trace_window() const { return FTrace.data(); }

void TForm1::open_trace() {
    // Made once; later calls only show and raise it.
    if (!FTrace) FTrace = new TFTrace(link->modbus(), this);
    FTrace->show();
    FTrace->raise();
    FTrace->activateWindow();
}

TFHistory* TForm1::history_window() const { return FHistory.data(); }

void TForm1::open_history(const QString& item) {
    if (!FHistory) FHistory = new TFHistory(this);
    // The file and item are passed on every call, so a window already open switches to them.
    FHistory->show_file(ws.filename, item);
    FHistory->show();
    FHistory->raise();
    FHistory->activateWindow();
}

void TForm1::open_about() {
    if (!FAbout) FAbout = new TFAbout(this);
    // Clears a minimized or maximized state before centring.
    FAbout->setWindowState(Qt::WindowNoState);
    FAbout->move(geometry().center() - QPoint(FAbout->width() / 2, FAbout->height() / 2));
    FAbout->show();
    FAbout->raise();
    FAbout->activateWindow();
}

void TForm1::message(const QString& text) {
    // Modal: returns once the user closes the box.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mixora"), text, QMessageBox::Ok, this);
    box.exec();
}

bool TForm1::ask(const QString& text, int kind) { return domanda(this, text, kind); }

bool TForm1::confirm(const QString& caption, const QString& text, BoxIcon icon) {
    // Yes is the default button.
    QMessageBox box(icon == BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::Information, caption, text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void TForm1::progress(int percent, bool visible) {
    // Once BatchedRepaints exists, progress goes through it; before that, straight to PB1. Values
    // are held to 0 to 100.
    if (batched_repaints)
        batched_repaints->set_progress(qBound(0, percent, 100));
    else
        PB1->setValue(qBound(0, percent, 100));
    // The stop button shows and hides with the bar.
    PB1->setVisible(visible);
    btStop->setVisible(visible);
}

void TForm1::busy(bool on) {
    // Qt's override cursors stack, so each busy(true) needs a busy(false).
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TForm1::processEvents() { QCoreApplication::processEvents(); }

// Each dialog is titled with the caption of its menu item.
QString TForm1::choose_open_file(const QString& folder) {
    return ask_file_name(this, caption(QStringLiteral("Form1.OPEN1")), folder, QFileDialog::AcceptOpen);
}


QString TForm1::choose_save_file(const QString& folder) {
    return ask_file_name(this, caption(QStringLiteral("Form1.SAVEAS1")), folder, QFileDialog::AcceptSave);
}

QString TForm1::choose_new_file(const QString& folder) {
    return ask_file_name(this, caption(QStringLiteral("Form1.NEW1")), folder, QFileDialog::AcceptSave);
}

void TForm1::report_log_failure(const QString& what) {
    // Once per run: the program stays usable without its log.
    if (log_failure_shown_) return;
    log_failure_shown_ = true;
    // Queued, so the box opens after the caller returns.
    QMetaObject::invokeMethod(this, [this, what] { message(what); }, Qt::QueuedConnection);
}

} // namespace mixora
