// The About window: the program's name over a read-only text of notes and
// credits. It has no buttons, menus or handlers of its own; the close box or
// Escape closes it.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

namespace vantrel {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // Builds the window, owned by and centred on `owner`, without showing it.
    explicit frmAbout(QWidget* owner);

    // Help > About: a new window, modal over `owner`, gone when it closes.
    static void ShowModal(QWidget* owner);

    // The text shown in `txtAbout`, lines separated by "\r\n".
    static QString AboutText();

    QLabel* lblAbout(int index) const;
    QPlainTextEdit* txtAbout() const { return txtAbout_; }

private:
    void CreateWidgets();
    void LayOutWidgets();
    void PlaceOverOwner();

    QLabel* lblAbout0_ = nullptr;
    QPlainTextEdit* txtAbout_ = nullptr;
};

}  // namespace vantrel
