#pragma once
// TFAbout: the product line, the versions and a link to the maker's web site. Modeless, one at a time.

#include <QDialog>

class QLabel;

namespace mixora {

inline constexpr const char* kMakerName = "Mixora Systems";
inline constexpr const char* kMakerSite = "https://www.mixora.example/";

class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* owner);

    QLabel* Label2 = nullptr; // the maker's name; its hint is the web address
    QLabel* Versions = nullptr; // the program's, Qt's and SQLite's versions

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Label2Click(QObject* sender);
};

} // namespace mixora
