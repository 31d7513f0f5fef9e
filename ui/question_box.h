#pragma once
// TFbox: the modal question box behind domanda(). It sizes itself to its message.

#include <QDialog>
#include <QLabel>

class QPushButton;

namespace mixora {

// The message, drawn with a colour gradient from blue to teal.
class GradientLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TFbox : public QDialog {
    Q_OBJECT
public:
    explicit TFbox(QWidget* owner);

    // Lays the box out for a message of the given kind (0 question, 1 error, 2+ information)
    // without showing it.
    void prepare(const QString& message, int kind);
    bool answer() const { return answer_; }

    GradientLabel* lbquery = nullptr;
    QLabel* Image1 = nullptr; // question
    QLabel* Image2 = nullptr; // error
    QLabel* Image3 = nullptr; // information
    QPushButton* btSI = nullptr;
    QPushButton* BtNO = nullptr;
    QPushButton* btOK = nullptr;

    static constexpr int kStartWidth = 250;
    static constexpr int kMinWidth = 150;
    static constexpr int kLabelMargin = 80;
    static constexpr int kHeight = 221;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void btSIClick();
    void BtNOClick();
    void btOKClick();

    bool answer_ = false;
};

// domanda(message, kind): shows the question box modally; true exactly when "YES" was pressed.
bool domanda(QWidget* owner, const QString& message, int kind);

} // namespace mixora
