/*
 * Builds the widgets of the parameter and codes pages and keeps each one in step with its entry in
 * ParameterControls. make_control creates a drop-down list or an edit box for parameter n and
 * registers it in widgets_. show_control copies the text, items, selection, mark colour and cell
 * visibility from the controls into that widget, with updating_ set so the list's own signals are
 * ignored. List changes are written back and committed at once. Edit boxes write each keystroke to
 * the controls but commit only on focus-out in eventFilter, after number_problem_of has checked
 * the value; accepts refuses characters the instrument cannot keep.
 */
#include "parameter_page_view.h"

#include "captions.h"
#include "flow_layout.h"
#include "identification.h"
#include "texts.h"
#include "value_checks.h"
#include "input_rules.h"
#include "instrument_text.h"
#include "mark_colours.h"
#include "parameters.h"
#include "window_texts.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mixora {

ParameterPageView::ParameterPageView(ParameterControls* controls, QObject* parent)
    : QObject(parent), controls_(controls) {
    // A change made to the working copy from elsewhere is redrawn in the widget of that parameter;
    // show_control returns at once for a parameter that has no widget.
    connect(controls, &ParameterControls::control_changed, this, &ParameterPageView::show_control);
}

QWidget* ParameterPageView::make_control(int n, QWidget* parent) {
    const ParameterDef& def = parameter_def(n);
    QWidget* w = nullptr;
    if (def.control_kind == ControlKind::Combo) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true); // the lists accept typed text as well as a choice
        combo->setInsertPolicy(QComboBox::NoInsert);
        ignore_wheel_without_focus(combo); // scrolling the page never switches a value
        connect(combo, &QComboBox::activated, this, [this, n, combo](int index) {
            if (updating_) return;
            controls_->set_item_index(n, index);
            Q_UNUSED(combo);
            emit value_committed(n);
        });
        // editTextChanged also fires when show_control calls clear, addItems or setEditText, so
        // the updating_ check keeps those redraws from being written back and committed as user
        // edits.
        connect(combo, &QComboBox::editTextChanged, this, [this, n](const QString& text) {
            if (updating_ || !accepts(n, text)) return;
            controls_->set_text(n, text);
            emit value_committed(n);
        });
        w = combo;
    } else {
        auto* edit = new QLineEdit(parent);
        if (def.max_length > 0) edit->setMaxLength(def.max_length);
        if (def.kind != ValueKind::Text) edit->setAlignment(Qt::AlignCenter);
        // textEdited fires only for the user's typing, not for setText, so redraws by show_control
        // need no updating_ check here.
        connect(edit, &QLineEdit::textEdited, this, [this, n](const QString& text) {
            if (!accepts(n, text)) return;
            // Only the first keystroke after the field takes the focus saves the old text: typing
            // "123" and then "1234" over "12" still leaves "12" in before_edit_ for a refused
            // value to return to.
            if (!edited_.contains(n)) before_edit_.insert(n, controls_->text(n));
            controls_->set_text(n, text);
            edited_.insert(n);
        });
        // Numbers as people type them: "," is a decimal point as well as ".".
        QString hint;
        if (def.kind == ValueKind::Weight) {
            edit->setValidator(weight_validator(-1, edit));
            hint = weight_hint(-1);
        } else if (def.kind == ValueKind::Tenths) {
            edit->setValidator(tenths_validator(edit));
            hint = tenths_hint(6553.5, false);
        } else if (def.kind == ValueKind::Number) {
            edit->setValidator(number_validator(edit));
            // This is set after def.max_length, so a number field is held to five characters, the
            // length of 65535, whatever its definition says.
            edit->setMaxLength(5);
            hint = number_hint(65535);
        }
        if (edit->validator()) {
            show_typing_rules(edit, hint);
            hints_.insert(n, hint);
        }
        // Only edit boxes are filtered: their focus-out is where a typed value is checked and
        // committed.
        edit->installEventFilter(this);
        w = edit;
    }
    w->setObjectName(QString::fromLatin1(def.control));
    w->setToolTip(QString::number(n)); // the hint carries the parameter number
    // eventFilter reads this property back to learn which parameter's field lost the focus.
    w->setProperty("parameter", n);
    w->setAutoFillBackground(true);
    widgets_.insert(n, w);
    // The new widget shows the working value and its mark colour before it is ever seen.
    show_control(n);
    return w;
}

bool ParameterPageView::accepts(int n, const QString& text) {
    QString why;
    if (fits_instrument_text(text, &why)) return true;
    // The control goes back to the value it held, and the user is told why.
    show_control(n);
    emit text_refused(why);
    return false;
}

QString ParameterPageView::number_problem_of(int n) const {
    const ParameterDef& def = parameter_def(n);
    const QString typed = typed_decimal(controls_->text(n));
    if (typed.isEmpty()) return {};
    // The caption comes from the cell holding n: if n is third in parameter_page_order, it is read
    // from "Form1.Panel3", the same numbering build_parameters_page uses. A parameter not on that
    // page keeps def.caption.
    const QString where = text(T_Parametro) + u' ' + QString::number(n);
    // The caption of the parameter's cell, in the language in force.
    QString caption = QString::fromUtf8(def.caption);
    const auto& order = parameter_page_order();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == n) caption = mixora::caption(QStringLiteral("Form1.Panel%1").arg(i + 1));
    switch (def.kind) {
    case ValueKind::Weight: {
        // Used when set_identification was never called or was given null.
        static const Identification unknown; // decimals not said yet: any
        return weight_problem(typed, ident_ ? *ident_ : unknown, caption, where);
    }
    case ValueKind::Tenths: return tenths_problem(typed, caption, 6553.5, where);
    case ValueKind::Number: return number_problem(typed, caption, where);
    default: return {};
    }
}

bool ParameterPageView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Passing through a field without typing changes nothing and marks nothing.
        const int n = watched->property("parameter").toInt();
        // remove both tests and clears the flag, so the next time the field takes the focus the
        // old text is saved afresh.
        if (n >= 1 && n <= kParameterCount && edited_.remove(n)) {
            const QString problem = number_problem_of(n);
            if (!problem.isEmpty()) {
                // The value the field held before stays; the user is told what was refused.
                controls_->set_text(n, before_edit_.value(n));
                show_control(n);
                emit text_refused(problem);
                // A refused value returns without value_committed, so the value handler never sees
                // it.
                return QObject::eventFilter(watched, event);
            }
            emit value_committed(n);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ParameterPageView::show_control(int n) {
    QWidget* w = widgets_.value(n);
    if (!w) return;
    const ParamControl& c = controls_->control(n);
    // Held for the whole redraw so that clearing, refilling and setting the list emits nothing
    // that is written back.
    updating_ = true;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, control_background(c.mark));
    w->setPalette(pal);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStringList current;
        for (int i = 0; i < combo->count(); ++i) current << combo->itemText(i);
        // The list is rebuilt only when its items differ, so an ordinary redraw does not clear and
        // refill it.
        if (current != c.items) {
            combo->clear();
            combo->addItems(c.items);
        }
        combo->setCurrentIndex(c.item_index);
        // The text may be typed text that is not in the list, so it is set after the index rather
        // than taken from it.
        if (combo->currentText() != c.text) combo->setEditText(c.text);
        // An editable list's line edit has its own palette, so the mark colour is set there as
        // well.
        if (combo->lineEdit()) combo->lineEdit()->setPalette(pal);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->text() != c.text) edit->setText(c.text);
    }
    // cells_ holds only the panels of the parameters page; controls on the codes page have no
    // cell, so their visibility is never changed here.
    if (QWidget* panel = cells_.value(n)) panel->setVisible(c.visible);
    updating_ = false;
}

QWidget* ParameterPageView::build_parameters_page(QWidget* parent) {
    // widgetResizable lets the flow panel follow the width of the scroll area, so FlowLayout wraps
    // the cells to that width.
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* flow_panel = new QWidget;
    flow_panel->setObjectName(QStringLiteral("FlowPanel1"));
    flow_panel->setStyleSheet(QStringLiteral("#FlowPanel1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                             "stop:0 #99b4d1, stop:1 #b9d1ea); }"));
    auto* flow = new FlowLayout(flow_panel, 4);
    int cell_number = 0;
    for (int n : parameter_page_order()) {
        ++cell_number;
        auto* panel = new QFrame(flow_panel);
        // Cells are numbered by their place in parameter_page_order, which is what
        // number_problem_of relies on to find a parameter's caption.
        panel->setObjectName(QStringLiteral("Panel%1").arg(cell_number));
        panel->setFixedSize(160, 60);
        panel->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(2, 4, 2, 6); // the caption may use nearly the whole cell
        layout->setSpacing(3);
        auto* caption = new QLabel(panel);
        caption->setObjectName(QStringLiteral("lb_Panel%1").arg(cell_number));
        set_caption(caption, QStringLiteral("Form1.Panel%1").arg(cell_number));
        caption->setAlignment(Qt::AlignCenter);
        QWidget* control = make_control(n, panel);
        control->setFixedWidth(130);
        layout->addWidget(caption);
        layout->addWidget(control, 0, Qt::AlignHCenter);
        cells_.insert(n, panel);
        flow->addWidget(panel);
        panel->setVisible(controls_->control(n).visible);
    }
    scroll->setWidget(flow_panel);
    return scroll;
}

QWidget* ParameterPageView::build_codes_page(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    // Labels sit in column 0; the two control columns share spare width in the ratio 2 to 3.
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    auto bar = [page] {
        auto* line = new QFrame(page);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };
    auto title = [page](const char* name) {
        auto* label = new QLabel(page);
        label->setObjectName(QString::fromLatin1(name));
        set_caption(label, QStringLiteral("Form1.") + label->objectName());
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        return label;
    };
    auto named_label = [page](const QString& name) {
        auto* label = new QLabel(page);
        label->setObjectName(name);
        set_caption(label, QStringLiteral("Form1.") + name);
        return label;
    };
    int row = 0;
    grid->addWidget(title("lb_Intestazioni"), row++, 0, 1, 3);
    grid->addWidget(bar(), row++, 0, 1, 3);
    for (int k = 0; k < 3; ++k, ++row) {
        grid->addWidget(named_label(QStringLiteral("lb_Header%1").arg(k + 1)), row, 0);
        // Parameters 27 to 29 are the headers, each spanning both control columns.
        grid->addWidget(make_control(27 + k, page), row, 1, 1, 2);
    }
    grid->addItem(new QSpacerItem(0, 16), row++, 0);
    grid->addWidget(title("lb_Codici"), row++, 0, 1, 3);
    grid->addWidget(bar(), row++, 0, 1, 3);
    auto column_title = [&named_label](const QString& name) {
        QLabel* label = named_label(name);
        label->setAlignment(Qt::AlignCenter);
        // The short bars beside the column titles, never through them.
        label->setStyleSheet(QStringLiteral("border-left: 1px solid gray; border-right: 1px solid gray;"));
        return label;
    };
    grid->addWidget(column_title(QStringLiteral("lb_Nome")), row, 1);
    grid->addWidget(column_title(QStringLiteral("lb_Descrizione")), row++, 2);
    for (int k = 0; k < 5; ++k, ++row) {
        grid->addWidget(named_label(QStringLiteral("lb_Code%1").arg(k + 1)), row, 0);
        // Each row pairs a name with its description: k = 0 puts parameter 30 beside 35, and k = 4
        // puts 34 beside 39.
        grid->addWidget(make_control(30 + k, page), row, 1);
        grid->addWidget(make_control(35 + k, page), row, 2);
    }
    // The stretch on the row after the last one takes the spare height, so the rows stay at the
    // top of the page.
    grid->setRowStretch(row, 1);
    return page;
}

} // namespace mixora
